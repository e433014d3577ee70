// The window used roughly: long sessions of runs at odd sizes, texts of
// every shape, clicks of every kind on a finished picture.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstddef>
#include <cstring>
#include <vector>

#include "FormTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define SIVIA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIVIA_TEST_ASAN 1
#endif
#endif
#ifdef SIVIA_TEST_ASAN
// The sanitizer runtime's own count; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

Q_DECLARE_METATYPE(View)

namespace {

// Bytes the program holds on the heap now: what the address sanitizer's
// allocator hands out, or glibc's arenas and mapped chunks. Resident size
// would follow the sanitizer's quarantine and the allocator's caching.
std::size_t liveHeapBytes() {
#ifdef SIVIA_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// Lets deferred deletions and posted events settle before the heap is read.
void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// The comparison of the support code reads pixel by pixel, which is slow for
// a large image; equal scan lines need no more.
QString differenceFromRenderer(const QImage& actual, View view, int q) {
  const QImage expected = referencePicture(view, q, actual.size());
  bool same = actual.size() == expected.size() && actual.format() == expected.format();
  for (int y = 0; same && y < actual.height(); ++y) {
    same = std::memcmp(actual.constScanLine(y), expected.constScanLine(y),
                       static_cast<std::size_t>(actual.width()) * 4) == 0;
  }
  return same ? QString() : describeDifference(actual, expected);
}

QString conversionMessage(const QString& text) {
  return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// The top left pixel lies inside the client area at every size, and no
// control covers it.
void clickCorner(TForm1& form, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseClick(&form, button, {}, QPoint(0, 0));
}

// As the platform reports one: press, release, double click, release. The
// window takes the double click for a press.
void doubleClick(TForm1& form, QPoint at) {
  QTest::mousePress(&form, Qt::LeftButton, {}, at);
  QTest::mouseRelease(&form, Qt::LeftButton, {}, at);
  QTest::mouseDClick(&form, Qt::LeftButton, {}, at);
  QTest::mouseRelease(&form, Qt::LeftButton, {}, at);
}

struct Step {
  const char* name;
  std::vector<QSize> resizes;  // in order, before the run
  View view;
  const char* text;
  int q;
};

// Alternating views and counts, with the window shrunk to one pixel and
// grown to 4000 x 3000 between runs; the image never shrinks, so every run
// after the first cycle draws on a 4000 x 3000 image.
const Step kCycle[] = {
    {"parameters at 680x441", {QSize(680, 441)}, View::Parameters, "2", 2},
    {"data at 680x441", {}, View::Data, "0", 0},
    {"parameters at 1x1", {QSize(1, 1)}, View::Parameters, "3", 3},
    {"data after 4000x3000", {QSize(4000, 3000), QSize(400, 300)}, View::Data, "7", 7},
    {"parameters after 1x1", {QSize(1, 1), QSize(680, 441)}, View::Parameters, "1", 1},
};

}  // namespace

class FormAbuseTest : public QObject {
  Q_OBJECT

 private slots:
  // Ten runs to warm up, then twenty more: each draws the renderer's picture
  // at its size, and the heap holds no more than before, give or take the
  // noise of caches that fill at their own pace.
  void longSessionDrawsEveryPictureAndHoldsItsMemory() {
    ShownForm form;
    constexpr int kWarmUpCycles = 2;
    constexpr int kMeasuredCycles = 4;
    constexpr std::size_t kSlack = 64 * 1024;
    std::size_t before = 0;
    for (int cycle = 0; cycle < kWarmUpCycles + kMeasuredCycles; ++cycle) {
      // Between runs a session goes back to the event loop.
      settle();
      if (cycle == kWarmUpCycles) {
        before = liveHeapBytes();
      }
      for (const Step& step : kCycle) {
        const QString where = QStringLiteral("cycle %1, %2").arg(cycle).arg(step.name);
        clickCorner(*form);
        QVERIFY2(describeControls(*form, true).isEmpty(), qPrintable(where));
        for (const QSize size : step.resizes) {
          form->resize(size);
        }
        const QSize size(form->ClientWidth(), form->ClientHeight());
        QVERIFY2(step.resizes.empty() || size == step.resizes.back(),
                 qPrintable(QStringLiteral("%1: client area %2x%3")
                                .arg(where)
                                .arg(size.width())
                                .arg(size.height())));
        runView(*form, step.view, QString::fromLatin1(step.text));
        QVERIFY2(describeControls(*form, false).isEmpty(), qPrintable(where));
        QVERIFY2(form.errors().messages().isEmpty(),
                 qPrintable(where + QStringLiteral(": ") + form.errors().messages().join(u'|')));
        const QString difference = differenceFromRenderer(form->picture(), step.view, step.q);
        QVERIFY2(difference.isEmpty(), qPrintable(where + QStringLiteral(": ") + difference));
      }
    }
    settle();
    const std::size_t after = liveHeapBytes();
    qInfo("heap %zu bytes after the warm-up, %zu after %zu more runs", before, after,
          kMeasuredCycles * std::size(kCycle));
    QVERIFY2(after <= before + kSlack,
             qPrintable(QStringLiteral("the heap grew from %1 to %2 bytes over %3 runs")
                            .arg(before)
                            .arg(after)
                            .arg(kMeasuredCycles * std::size(kCycle))));
  }

  // Only ASCII digits with an optional sign, and ASCII spaces around them,
  // make a count; any other text is reported and draws nothing.
  void textsOfEveryShape_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<View>("view");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("q");
    // Empty for the message of text that is not an integer.
    QTest::addColumn<QString>("message");
    QTest::newRow("leading plus") << QStringLiteral("+3") << View::Parameters << true << 3
                                  << QString();
    QTest::newRow("surrounding spaces")
        << QStringLiteral("  2  ") << View::Parameters << true << 2 << QString();
    QTest::newRow("spaces and plus")
        << QStringLiteral(" +1 ") << View::Parameters << true << 1 << QString();
    QTest::newRow("minus zero") << QStringLiteral("-0") << View::Data << true << 0 << QString();
    QTest::newRow("leading zeros") << QStringLiteral("007") << View::Data << true << 7 << QString();
    QTest::newRow("200 digits in range")
        << QString(199, u'0') + u'3' << View::Parameters << true << 3 << QString();
    QTest::newRow("200 digits")
        << QString(200, u'9') << View::Parameters << false << 0
        << QStringLiteral("'%1\u2026%2' is out of the integer range -2147483648 to 2147483647")
               .arg(QString(20, u'9'), QString(19, u'9'));
    QTest::newRow("Arabic-Indic digit")
        << QStringLiteral("\u0663") << View::Data << false << 0 << QString();
    QTest::newRow("full-width digit")
        << QStringLiteral("\uFF13") << View::Parameters << false << 0 << QString();
    QTest::newRow("full-width among ASCII")
        << QStringLiteral("1\uFF12") << View::Parameters << false << 0 << QString();
    QTest::newRow("no-break space")
        << QStringLiteral("\u00A02") << View::Data << false << 0 << QString();
    QTest::newRow("lone plus") << QStringLiteral("+") << View::Parameters << false << 0
                               << QString();
    QTest::newRow("space after the sign")
        << QStringLiteral("+ 3") << View::Data << false << 0 << QString();
    QTest::newRow("two signs") << QStringLiteral("+-3") << View::Parameters << false << 0
                               << QString();
  }
  void textsOfEveryShape() {
    QFETCH(QString, text);
    QFETCH(View, view);
    QFETCH(bool, accepted);
    QFETCH(int, q);
    QFETCH(QString, message);
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("0"));
    clickCorner(*form);
    const QImage before = form->picture();

    runView(*form, view, text);
    QVERIFY2(describeControls(*form, false).isEmpty(), qPrintable(describeControls(*form, false)));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    if (accepted) {
      QCOMPARE(form.errors().messages(), QStringList());
      const QString difference = differenceFromRenderer(form->picture(), view, q);
      QVERIFY2(difference.isEmpty(), qPrintable(difference));
    } else {
      QCOMPARE(form.errors().messages(),
               QStringList{message.isEmpty() ? conversionMessage(text) : message});
      const QString difference = describeDifference(form->picture(), before);
      QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    clickCorner(*form);
    QCOMPARE(form->Edit1->text(), text);
  }

  // Whatever reaches the finished picture, only a left press and release on
  // the window brings the controls back, and nothing changes the picture
  // (a drag, which zooms, is FormZoomTest's).
  void clicksOnThePicture() {
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("2"));
    const QImage picture = form->picture();
    TForm1& window = *form;
    struct Gesture {
      const char* name;
      void (*act)(TForm1&);
      bool controlsAfter;
    };
    const Gesture gestures[] = {
        {"right click", [](TForm1& f) { clickCorner(f, Qt::RightButton); }, false},
        {"middle click", [](TForm1& f) { clickCorner(f, Qt::MiddleButton); }, false},
        {"press inside, release outside",
         [](TForm1& f) {
           QTest::mousePress(&f, Qt::LeftButton, {}, QPoint(10, 10));
           QTest::mouseRelease(&f, Qt::LeftButton, {}, QPoint(f.width() + 20, 10));
         },
         false},
        {"release without a press",
         [](TForm1& f) { QTest::mouseRelease(&f, Qt::LeftButton, {}, QPoint(10, 10)); }, false},
        {"press only", [](TForm1& f) { QTest::mousePress(&f, Qt::LeftButton, {}, QPoint(10, 10)); },
         false},
        // Closer than a drag, which would zoom.
        {"release after that press",
         [](TForm1& f) {
           QTest::mouseRelease(&f, Qt::LeftButton, {},
                               QPoint(10 + QApplication::startDragDistance() - 1, 10));
         },
         true},
        {"double click in the input state", [](TForm1& f) { doubleClick(f, QPoint(10, 10)); },
         true},
        {"ten more clicks",
         [](TForm1& f) {
           for (int i = 0; i < 10; ++i) {
             clickCorner(f);
           }
         },
         true},
    };
    for (const Gesture& gesture : gestures) {
      gesture.act(window);
      const QString controls = describeControls(window, gesture.controlsAfter);
      QVERIFY2(controls.isEmpty(),
               qPrintable(QStringLiteral("%1: %2").arg(gesture.name, controls)));
      const QString difference = describeDifference(window.picture(), picture);
      QVERIFY2(difference.isEmpty(),
               qPrintable(QStringLiteral("%1: %2").arg(gesture.name, difference)));
    }
    QCOMPARE(window.Edit1->text(), QStringLiteral("2"));
    QVERIFY(form.errors().messages().isEmpty());

    // A double click on the next picture shows the controls as a click does.
    runView(window, View::Data, QStringLiteral("0"));
    doubleClick(window, QPoint(10, 10));
    QVERIFY2(describeControls(window, true).isEmpty(), qPrintable(describeControls(window, true)));
  }

  // With the controls hidden no key reaches them: the button that was
  // clicked last would otherwise start a run of its own.
  void keysWithHiddenControlsStartNoRun_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("key");
    QTest::newRow("Space after Data") << View::Data << int(Qt::Key_Space);
    QTest::newRow("Return after Data") << View::Data << int(Qt::Key_Return);
    QTest::newRow("Space after Parameters") << View::Parameters << int(Qt::Key_Space);
    QTest::newRow("Enter after Parameters") << View::Parameters << int(Qt::Key_Enter);
  }

  void keysWithHiddenControlsStartNoRun() {
    QFETCH(View, view);
    QFETCH(int, key);
    ShownForm form;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    QPushButton* button = view == View::Parameters ? form->Parameters : form->Data;
    runView(*form, view, QStringLiteral("0"));
    QVERIFY(describeControls(*form, false).isEmpty());
    const QImage before = form->picture();
    // Where a key press goes: the focus widget, or the window without one.
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) {
      focused = &*form;
    }
    QTest::keyClick(focused, static_cast<Qt::Key>(key));
    QTest::keyClick(focused, static_cast<Qt::Key>(key), Qt::ShiftModifier);
    QCoreApplication::processEvents();
    const QString difference = describeDifference(form->picture(), before);
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("a run started: ") + difference));
    QVERIFY(form.errors().messages().isEmpty());
    QVERIFY(describeControls(*form, false).isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&*form));

    // The click that brings the controls back returns the focus to them.
    clickFreeArea(*form);
    QVERIFY(describeControls(*form, true).isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
  }
};

QTEST_MAIN(FormAbuseTest)
#include "FormAbuseTest.moc"
