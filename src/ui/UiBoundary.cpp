#include "ui/UiBoundary.h"

#include <QCoreApplication>

namespace orvanta {

QString UnknownFailureMessage() {
    return QCoreApplication::translate(
        "orvanta::UiBoundary", "An unexpected failure stopped the last command. Orvanta goes on.");
}

}  // namespace orvanta
