/*
 * Gives each command one QAction holding its text, tip and shortcut, which the window carries and
 * a button can trigger as well.
 */
#include "app/Commands.h"

void addCommand(QWidget& window, QAction& action, const QString& text, const QString& tip,
                const QKeySequence& key) {
  action.setText(text);
  action.setToolTip(tip);
  action.setShortcut(key);
  action.setShortcutContext(Qt::WindowShortcut);
  window.addAction(&action);
}

void triggerFrom(QAbstractButton& button, QAction& action) {
  QObject::connect(&button, &QAbstractButton::clicked, &action, &QAction::trigger);
}
