#pragma once
// Small pieces the two video pages build their controls from.
#include <QWidget>
#include <vector>

class QMenu;
class QSlider;
class QLineEdit;

namespace orvanta {

class StatusPanels;

// A horizontal track bar: every change of its value, by the user or the program, is its change
// event.
QSlider* MakeTrackBar(int minimum, int maximum, int value, QWidget* parent);
// A position bar: a track bar on which a click jumps straight to the clicked point (a plain
// slider moves one page step toward it).
QSlider* MakePositionBar(QWidget* parent);
// A display-only number box of the control strip.
QLineEdit* MakeNumberBox(QWidget* parent);
// Makes `menu` the context menu of each widget.
void UseContextMenu(QMenu* menu, const std::vector<QWidget*>& widgets);
// Lays out a video page: the picture, taking the height, over the controls. Returns the page's
// status bar, a hidden child until the main window places it under the pages.
StatusPanels* LayOutVideoPage(QWidget* page, QWidget* picture, QWidget* controls);

}  // namespace orvanta
