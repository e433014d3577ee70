// The window as its form description sets it up.
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "FormTestSupport.h"
#include "app/StepPanel.h"

// Checks a freshly shown window against fixed values for its place, size, controls, key commands,
// tab order, font, colour and icon. Qt Test runs the private slots, and no window is carried from
// one test to the next: a test builds its own ShownForm, or a bare TForm1 where ownership is the
// subject. A slot ending in _data fills the table for the slot of the same name, which runs once
// per row and fetches its columns by name. Controls are found by object name and commands by text,
// so renaming either breaks its row.
class FormDescriptionTest : public QObject {
  Q_OBJECT

 private slots:
  void window() {
    ShownForm form;
    QCOMPARE(form->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(form->pos(), QPoint(192, 107));
    QCOMPARE(form->size(), QSize(680, 441));
    QCOMPARE(QSize(form->ClientWidth(), form->ClientHeight()), QSize(680, 441));
    QVERIFY2(form->minimumSize() != form->maximumSize(), "the frame is not resizable");
  }

  void ownedWindowStaysTopLevel() {
    // The owner is declared first so that the form is destroyed first and leaves its list of
    // children. In the other order the owner would delete an object that lives on the stack.
    QWidget owner;
    const TForm1 form(&owner);
    QVERIFY(form.isWindow());
    QCOMPARE(form.parent(), &owner);
  }

  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Edit1") << "Edit1"
                           << "QLineEdit" << QRect(392, 80, 121, 21) << "0";
    QTest::newRow("Data") << "Data"
                          << "QPushButton" << QRect(280, 176, 75, 25) << "Data";
    QTest::newRow("Parameters") << "Parameters"
                                << "QPushButton" << QRect(280, 224, 75, 25) << "Parameters";
  }
  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    ShownForm form;
    auto* control = form->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->metaObject()->className(), className);
    // Geometry is relative to the parent, so the rectangles in the table are window coordinates
    // only if the form itself is the parent.
    QCOMPARE(control->parentWidget(), &*form);
    QCOMPARE(control->geometry(), geometry);
    // Read as a property, so one line serves both the line edit and the buttons.
    QCOMPARE(control->property("text").toString(), text);
    QVERIFY(control->isVisible());
    QCOMPARE(QFontInfo(control->font()).pixelSize(), 11);
  }

  // Two actions on one key would make Qt run neither.
  void everyKeyIsOneCommandOfTheWindow() {
    ShownForm form;
    QSet<QKeySequence> keys;
    for (const QAction* action : form->actions()) {
      QVERIFY2(!action->text().isEmpty() && !action->toolTip().isEmpty(),
               qPrintable(action->shortcut().toString()));
      QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
      // Commands without a key are allowed; two of them would otherwise count as a clash on the
      // empty sequence.
      if (!action->shortcut().isEmpty()) {
        QVERIFY2(!keys.contains(action->shortcut()), qPrintable(action->shortcut().toString()));
        keys.insert(action->shortcut());
      }
    }
    for (const QKeySequence key :
         {QKeySequence(QKeySequence::Save), QKeySequence(QKeySequence::Open),
          QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_Escape),
          QKeySequence(StepKeys::kStart), QKeySequence(StepKeys::kPlay),
          QKeySequence(StepKeys::kBack), QKeySequence(StepKeys::kForward),
          QKeySequence(StepKeys::kToStart), QKeySequence(StepKeys::kToEnd)}) {
      QVERIFY2(keys.contains(key), qPrintable(key.toString()));
    }
  }

  // A button runs its command, the one its key runs too.
  void buttonsTriggerTheirCommands_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("stepping");  // its button is enabled only then
    QTest::newRow("Parameters") << "Parameters"
                                << "Parameters" << false;
    QTest::newRow("Data") << "Data"
                          << "Data" << false;
    QTest::newRow("WholePrior") << "WholePrior"
                                << "Whole prior" << false;
    QTest::newRow("BuiltInProblem") << "BuiltInProblem"
                                    << "Built-in problem" << false;
    QTest::newRow("SaveAnimation") << "SaveAnimation"
                                   << "Save animation..." << false;
    QTest::newRow("ToStart") << "ToStart"
                             << "|<" << true;
    QTest::newRow("Back") << "Back"
                          << "<" << true;
    QTest::newRow("Play") << "Play"
                          << "Play" << true;
    QTest::newRow("Forward") << "Forward"
                             << ">" << true;
    QTest::newRow("ToEnd") << "ToEnd"
                           << ">|" << true;
  }
  void buttonsTriggerTheirCommands() {
    QFETCH(QString, button);
    QFETCH(QString, command);
    QFETCH(bool, stepping);
    ShownForm form;
    // A click on a disabled button triggers nothing, so these rows must be stepping before the
    // click.
    if (stepping) {
      form->toggleSettings();
      QTest::keyClick(&*form, StepKeys::kStart.key());
      QVERIFY(form->stepping().active());
      form->stepping().stepTo(1);
    }
    QAction* action = nullptr;
    for (QAction* a : form->actions()) {
      if (a->text() == command) {
        // The loop runs on after a match, since stopping there would hide a second command with
        // the same text.
        QVERIFY2(action == nullptr, "two commands of one name");
        action = a;
      }
    }
    QVERIFY(action != nullptr);
    auto* pushButton = form->findChild<QPushButton*>(button);
    QVERIFY(pushButton != nullptr);
    QVERIFY(pushButton->isEnabled());
    // Attached after the set-up, so only the click counts; exactly 1 rules out a double connection
    // too.
    const QSignalSpy triggered(action, &QAction::triggered);
    pushButton->click();
    QCOMPARE(triggered.count(), 1);
  }

  void tabOrderStartsAtTheTextBox() {
    ShownForm form;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    // Focus can arrive after activation, hence the retry.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Edit1));
    // From Edit1, three Tabs reach Data, Parameters and Edit1 again, so the last one proves that
    // the order wraps.
    const QWidget* const expected[] = {form->Data, form->Parameters, form->Edit1};
    for (const QWidget* next : expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
  }

  void fontIsSansSerifOfPixelSize11() {
    ShownForm form;
    const QFontInfo info(form->font());
    // QFontInfo gives the size of the font really used, while family() below gives the name asked
    // for, even where another font stands in.
    QCOMPARE(info.pixelSize(), 11);
    QCOMPARE(form->font().family(), QStringLiteral("Sans Serif"));
  }

  void backgroundIsTheFaceColour() {
    ShownForm form;
    QCOMPARE(form->palette().color(QPalette::Window).rgb(), toRgb(clBtnFace));
    const QString notFace =
        describeNotUniform(form->picture(), QRect(0, 0, 680, 441), toRgb(clBtnFace));
    QVERIFY2(notFace.isEmpty(), qPrintable(notFace));
    const QImage shown = form->grab().toImage();
    // The OR forces the alpha byte, so 0x00C0C0C0 compares as 0xFFC0C0C0. The point (20, 20) is
    // clear of the three controls.
    QCOMPARE(shown.pixel(20, 20) | 0xFF000000, toRgb(clBtnFace));
  }

  void iconIsBuiltIn() {
    ShownForm form;
    const QIcon icon = form->windowIcon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    // An icon may return a smaller pixmap than requested, and the loops below read all 32 by 32
    // pixels.
    QCOMPARE(image.size(), QSize(32, 32));
    // A paving: feasible grey, infeasible silver, undecided white.
    bool seen[3] = {};
    const QRgb colours[3] = {toRgb(clGray), toRgb(clSilver), toRgb(clWhite)};
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        for (int i = 0; i < 3; ++i) {
          seen[i] = seen[i] || (image.pixel(x, y) | 0xFF000000) == colours[i];
        }
      }
    }
    QVERIFY(seen[0] && seen[1] && seen[2]);
  }
};

QTEST_MAIN(FormDescriptionTest)
#include "FormDescriptionTest.moc"
