// The two views, the conversion errors and the click on the window.
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

#include "FormTestSupport.h"

Q_DECLARE_METATYPE(View)

namespace {

// The pixel of a world point in a view, with the truncation of the frame.
QPoint toPixel(double x, double y, QSize size, double x1, double x2, double y1, double y2) {
  return {static_cast<int>((x - x1) / (x2 - x1) * size.width()),
          static_cast<int>((y2 - y) / (y2 - y1) * size.height())};
}

// Whether the pixel or one of its eight neighbours has the colour: lines are
// one pixel wide, and a last-bit difference in the mapping may shift them.
bool nearColor(const QImage& image, QPoint p, QRgb color) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if ((image.pixel(p + QPoint(dx, dy)) | 0xFF000000) == (color | 0xFF000000)) {
        return true;
      }
    }
  }
  return false;
}

QString conversionMessage(const QString& text) {
  return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString rangeMessage(const QString& quoted) {
  return QStringLiteral("'%1' is out of the integer range -2147483648 to 2147483647").arg(quoted);
}

QString repeated(const QString& piece, int times) {
  QString out;
  for (int i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

long long curvePixels(const QImage& image) {
  long long n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      n += (image.pixel(x, y) | 0xFF000000) == toRgb(clGray) ? 1 : 0;
    }
  }
  return n;
}

// Keeps what the window shows at each of its paint events.
class PaintWatcher : public QObject {
 public:
  explicit PaintWatcher(TForm1& form) : form_(form) { form.installEventFilter(this); }

  std::vector<QImage> shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &form_ && event->type() == QEvent::Paint) {
      shown.push_back(form_.picture());
    }
    return false;
  }

 private:
  TForm1& form_;
};

}  // namespace

class FormRunTest : public QObject {
  Q_OBJECT

 private slots:
  void parametersRunHidesControlsAndDrawsTheSharedPicture() {
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("2"));
    QVERIFY2(describeControls(*form, false).isEmpty(), qPrintable(describeControls(*form, false)));
    QVERIFY(form.errors().messages().isEmpty());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    const QImage expected = referencePicture(View::Parameters, 2, QSize(680, 441));
    const QString difference = describeDifference(form->picture(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  void dataRunShowsMeasurementsAndAxes() {
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("0"));
    QVERIFY2(describeControls(*form, false).isEmpty(), qPrintable(describeControls(*form, false)));
    const QImage picture = form->picture();
    const QSize size = picture.size();
    const auto pixel = [size](double x, double y) { return toPixel(x, y, size, -1, 8, -2, 4); };

    const double middles[6] = {0.1, 1.15, 1.15, 0.15, 1.2, -0.45};
    for (int k = 1; k <= 6; ++k) {
      const QPoint p = pixel(k, middles[k - 1]);
      QVERIFY2((picture.pixel(p) | 0xFF000000) == toRgb(clBlack),
               qPrintable(QStringLiteral("measurement %1 at (%2, %3) is %4")
                              .arg(k)
                              .arg(p.x())
                              .arg(p.y())
                              .arg(QColor(picture.pixel(p)).name())));
    }
    for (const double x : {-0.5, 0.5, 7.5}) {
      QVERIFY2(nearColor(picture, pixel(x, 0), toRgb(clBlack)), qPrintable(QString::number(x)));
    }
    for (const double y : {-1.5, 2.5, 3.5}) {
      QVERIFY2(nearColor(picture, pixel(0, y), toRgb(clBlack)), qPrintable(QString::number(y)));
    }
    QCOMPARE(picture.pixel(pixel(7.5, 3.5)) | 0xFF000000, toRgb(clWhite));

    const QString difference =
        describeDifference(picture, referencePicture(View::Data, 0, QSize(680, 441)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // Each run starts from the face colour, so nothing of the previous view
  // remains: the white prior of the parameter view leaves the bottom row
  // of a 441-pixel client area untouched (the float mapping puts its lower
  // edge at 440.99...), where the data view's axis would otherwise show.
  void secondRunLeavesNothingOfTheFirst_data() {
    QTest::addColumn<View>("first");
    QTest::addColumn<View>("second");
    QTest::newRow("data, then parameters") << View::Data << View::Parameters;
    QTest::newRow("parameters, then data") << View::Parameters << View::Data;
  }
  void secondRunLeavesNothingOfTheFirst() {
    QFETCH(View, first);
    QFETCH(View, second);
    ShownForm form;
    runView(*form, first, QStringLiteral("1"));
    clickFreeArea(*form);
    runView(*form, second, QStringLiteral("2"));
    const QImage expected = referencePicture(second, 2, QSize(680, 441));
    const QString difference = describeDifference(form->picture(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // A run longer than the repaint interval shows its curves as they come:
  // each repaint during the run shows more of them, and the picture it ends
  // with is the renderer's. Two threads make the run last some hundred
  // milliseconds on any machine.
  void dataRunBuildsUpAndEndsAsTheRenderersPicture() {
    ShownForm form;
    PaintWatcher watcher(*form);
    form->setCurveThreads(2);
    runView(*form, View::Data, QStringLiteral("4"));
    const std::vector<QImage> duringTheRun = watcher.shown;
    const QImage finished = form->picture();
    QVERIFY2(duringTheRun.size() >= 2,
             qPrintable(QStringLiteral("%1 repaints during the run").arg(duringTheRun.size())));
    std::vector<long long> curves;
    QStringList counts;
    for (const QImage& picture : duringTheRun) {
      curves.push_back(curvePixels(picture));
      counts << QString::number(curves.back());
      QVERIFY2(!describeDifference(picture, finished).isEmpty(), "a repaint showed the end");
    }
    QVERIFY2(std::is_sorted(curves.begin(), curves.end()) && curves.front() < curves.back(),
             qPrintable(QStringLiteral("curve pixels at each repaint: ") + counts.join(u' ')));
    const QString difference =
        describeDifference(finished, referencePicture(View::Data, 4, QSize(680, 441)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QTRY_VERIFY(watcher.shown.size() > duringTheRun.size());  // and shown once more at the end
  }

  void clickOnWindowShowsControlsOverThePicture() {
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("0"));
    const QImage before = form->picture();
    clickFreeArea(*form);
    QVERIFY2(describeControls(*form, true).isEmpty(), qPrintable(describeControls(*form, true)));
    QCOMPARE(form->Edit1->text(), QStringLiteral("0"));
    const QString difference = describeDifference(form->picture(), before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  void clickInInputStateChangesNothing() {
    ShownForm form;
    form->Edit1->setText(QStringLiteral("5"));
    clickFreeArea(*form);
    QVERIFY2(describeControls(*form, true).isEmpty(), qPrintable(describeControls(*form, true)));
    QCOMPARE(form->Edit1->text(), QStringLiteral("5"));
    const QString notFace =
        describeNotUniform(form->picture(), QRect(0, 0, 680, 441), toRgb(clBtnFace));
    QVERIFY2(notFace.isEmpty(), qPrintable(notFace));
    QVERIFY(form.errors().messages().isEmpty());
  }

  // The text is not an integer: the controls are hidden and stay so, the
  // message names the text, nothing is drawn; a click brings the controls
  // back with the text as it was.
  // Integer text beyond the 32-bit range says so; a long text is quoted by
  // its ends.
  void rejectedTextReportsAndDrawsNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << QStringLiteral("abc") << View::Parameters
                             << conversionMessage(QStringLiteral("abc"));
    QTest::newRow("empty") << QString() << View::Data << conversionMessage(QString());
    QTest::newRow("fraction") << QStringLiteral("1.5") << View::Parameters
                              << conversionMessage(QStringLiteral("1.5"));
    QTest::newRow("non-ASCII digit") << QStringLiteral("\u0663") << View::Parameters
                                     << conversionMessage(QStringLiteral("\u0663"));
    QTest::newRow("above the 32-bit range")
        << QStringLiteral("2147483648") << View::Data << rangeMessage(QStringLiteral("2147483648"));
    QTest::newRow("eleven nines") << QStringLiteral("99999999999") << View::Parameters
                                  << rangeMessage(QStringLiteral("99999999999"));
    QTest::newRow("below the 32-bit range") << QStringLiteral("-2147483649") << View::Data
                                            << rangeMessage(QStringLiteral("-2147483649"));
    QTest::newRow("3000 digits") << repeated(QStringLiteral("1234567890"), 300) << View::Data
                                 << rangeMessage(QStringLiteral("12345678901234567890\u2026"
                                                                "2345678901234567890"));
    QTest::newRow("3000 letters") << repeated(QStringLiteral("abc"), 1000) << View::Parameters
                                  << QStringLiteral(
                                         "'abcabcabcabcabcabcab\u2026cabcabcabcabcabcabc' is "
                                         "not a valid integer value");
  }
  void rejectedTextReportsAndDrawsNothing() {
    QFETCH(QString, text);
    QFETCH(View, view);
    QFETCH(QString, message);
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("0"));
    clickFreeArea(*form);
    const QImage before = form->picture();
    gPrior.item(1) = Interval(0.0);
    gPrior.item(2) = Interval(0.0);

    runView(*form, view, text);
    QCOMPARE(form.errors().messages(), QStringList{message});
    // The prior is set before the text is read.
    QCOMPARE(gPrior.item(1).inf(), -2.0);
    QCOMPARE(gPrior.item(1).sup(), 8.0);
    QCOMPARE(gPrior.item(2).inf(), 0.01);
    QCOMPARE(gPrior.item(2).sup(), 3.0);
    QVERIFY2(describeControls(*form, false).isEmpty(), qPrintable(describeControls(*form, false)));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    const QString difference = describeDifference(form->picture(), before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    clickFreeArea(*form);
    QVERIFY2(describeControls(*form, true).isEmpty(), qPrintable(describeControls(*form, true)));
    QCOMPARE(form->Edit1->text(), text);
    QCOMPARE(form.errors().messages().size(), 1);
  }

  // Counts outside 0..6 go to the run unchanged; no parameter vector then
  // fits, as with q = 0.
  void countOutsideTheMeasurementsIsAccepted_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << QStringLiteral("-1");
    QTest::newRow("more than six") << QStringLiteral("7");
  }
  void countOutsideTheMeasurementsIsAccepted() {
    QFETCH(QString, text);
    ShownForm form;
    runView(*form, View::Parameters, text);
    QVERIFY(form.errors().messages().isEmpty());
    QVERIFY2(describeControls(*form, false).isEmpty(), qPrintable(describeControls(*form, false)));
    const QString difference =
        describeDifference(form->picture(), referencePicture(View::Parameters, 0, QSize(680, 441)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // Without a recorder, the standard critical box shows the message.
  void defaultReporterIsTheCriticalMessageBox() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    std::optional<QString> shownText;
    std::optional<QMessageBox::Icon> shownIcon;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shownText = box->text();
        shownIcon = box->icon();
        box->accept();
      }
    });
    closer.start(10);
    runView(form, View::Parameters, QStringLiteral("abc"));
    closer.stop();
    QCOMPARE(shownText, std::optional<QString>(conversionMessage(QStringLiteral("abc"))));
    QCOMPARE(shownIcon, std::optional<QMessageBox::Icon>(QMessageBox::Critical));
    QVERIFY2(describeControls(form, false).isEmpty(), qPrintable(describeControls(form, false)));
  }

  // A pasted page of digits or letters still gives a box of an ordinary
  // size whose every word fits in its label: nothing is cut off.
  void longTextGivesAnOrdinaryMessageBox_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("3000 digits") << repeated(QStringLiteral("1234567890"), 300);
    QTest::newRow("3000 letters") << repeated(QStringLiteral("abc"), 1000);
  }
  void longTextGivesAnOrdinaryMessageBox() {
    QFETCH(QString, text);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    std::optional<QString> problem;
    int boxWidth = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        return;
      }
      boxWidth = box->width();
      const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      problem = label == nullptr ? QStringLiteral("no label") : QString();
      if (label != nullptr) {
        const QFontMetrics metrics(label->font());
        for (const QString& word : box->text().split(u' ')) {
          if (metrics.horizontalAdvance(word) > label->contentsRect().width()) {
            problem = QStringLiteral("the word %1... is %2 pixels wide, the label %3")
                          .arg(word.left(24))
                          .arg(metrics.horizontalAdvance(word))
                          .arg(label->contentsRect().width());
          }
        }
      }
      box->accept();
    });
    closer.start(10);
    runView(form, View::Parameters, text);
    closer.stop();
    QVERIFY2(problem.has_value(), "no message box");
    QVERIFY2(problem->isEmpty(), qPrintable(*problem));
    QVERIFY2(boxWidth <= 600,
             qPrintable(QStringLiteral("the box is %1 pixels wide").arg(boxWidth)));
  }
};

QTEST_MAIN(FormRunTest)
#include "FormRunTest.moc"
