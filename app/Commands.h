#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QString>
#include <QWidget>

// One of the window's commands as an action of the window: its shortcut
// works whichever of the window's controls has the focus, as a window
// shortcut does. An empty key is a command without one.
void addCommand(QWidget& window, QAction& action, const QString& text, const QString& tip,
                const QKeySequence& key = {});

// The button runs the action: the button and the shortcut cannot disagree.
void triggerFrom(QAbstractButton& button, QAction& action);
