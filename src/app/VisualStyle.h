#pragma once
#include <QString>

class QApplication;

namespace orvanta {

// Applies the style sheet compiled into the resources under `name` ("RUBYGRAPHITE").
// Returns an empty text on success, else why the style could not be applied.
QString ApplyVisualStyle(QApplication& app, const QString& name);

}  // namespace orvanta
