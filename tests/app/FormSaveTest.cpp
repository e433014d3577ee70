// The window's saves in every format: the last run drawn again, the very
// file that sivia-render writes for the same run and size.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "FormTestSupport.h"
#include "render/Render.h"
#include "support/Pictures.h"

namespace {

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The renderer's file for the view, q and client size; empty on failure.
QByteArray rendered(View view, int q, QSize size, const QString& path, bool figure) {
  QStringList args{QStringLiteral("sivia-render"),
                   QStringLiteral("--view"),
                   view == View::Parameters ? QStringLiteral("parameters") : QStringLiteral("data"),
                   QStringLiteral("--outliers"),
                   QString::number(q),
                   QStringLiteral("--size"),
                   QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                   QStringLiteral("--output"),
                   path};
  if (figure) {
    args << QStringLiteral("--figure");
  }
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = renderMain(args, out, err);
  std::fclose(out);
  std::fclose(err);
  return status == 0 ? contents(path) : QByteArray();
}

// PDFs differ in their creation date alone.
QByteArray comparable(const QString& name, const QByteArray& bytes) {
  return name.endsWith(QLatin1StringView(".pdf")) ? pictures::withoutCreationDate(bytes) : bytes;
}

}  // namespace

class FormSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void savedRunIsTheRenderersFile_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("q");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("figure");
    QTest::newRow("parameters svg") << View::Parameters << 3 << "p.svg" << false;
    QTest::newRow("parameters pdf") << View::Parameters << 2 << "p.pdf" << false;
    QTest::newRow("data svg") << View::Data << 1 << "d.svg" << false;
    QTest::newRow("parameters figure png") << View::Parameters << 2 << "f.png" << true;
    QTest::newRow("parameters figure svg") << View::Parameters << 0 << "f.svg" << true;
    QTest::newRow("data figure pdf") << View::Data << 1 << "f.pdf" << true;
    QTest::newRow("plain png drawn again") << View::Data << 2 << "d.png" << false;
  }

  void savedRunIsTheRenderersFile() {
    QFETCH(View, view);
    QFETCH(int, q);
    QFETCH(QString, name);
    QFETCH(bool, figure);
    ShownForm form;
    runView(*form, view, QString::number(q));
    const QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved-") + name);
    const QString error = form->saveRun(saved, figure);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray expected =
        rendered(view, q, form->size(), dir.filePath(QStringLiteral("rendered-") + name), figure);
    QVERIFY(!expected.isEmpty());
    QVERIFY(comparable(name, contents(saved)) == comparable(name, expected));
  }

  // The dialog's filter picks the figure, and the format's extension for a
  // name typed without one.
  void ctrlSWithTheFigureFilter() {
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("2"));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    const QTemporaryDir dir;
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        dialog->setDirectory(dir.path());
        const QString filter = QStringLiteral("Annotated figure, SVG (*.svg)");
        dialog->selectNameFilter(filter);
        // Typed in, as a user would: selectFile() is not always taken while
        // the dialog still loads its folder.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
          name->setText(QStringLiteral("figure"));
        }
        if (dialog->selectedNameFilter() == filter &&
            dialog->selectedFiles() == QStringList(dir.filePath(QStringLiteral("figure")))) {
          static_cast<QDialog*>(dialog)->accept();
        }
      }
    });
    chooser.start(10);
    QTest::keyClick(&*form, Qt::Key_S, Qt::ControlModifier);
    chooser.stop();
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));
    const QByteArray saved = contents(dir.filePath(QStringLiteral("figure.svg")));
    QVERIFY(!saved.isEmpty());
    QVERIFY(saved == rendered(View::Parameters, 2, form->size(),
                              dir.filePath(QStringLiteral("rendered.svg")), true));
  }

  void refusals_data() {
    QTest::addColumn<bool>("run");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("unknown extension") << true << "p.jpg"
                                       << ".png, .svg, .pdf";
    QTest::newRow("before any run") << false << "p.svg"
                                    << "Parameters or Data";
    QTest::newRow("missing folder") << true << "missing/p.svg"
                                    << "missing/p.svg";
  }

  void refusals() {
    QFETCH(bool, run);
    QFETCH(QString, name);
    QFETCH(QString, mentions);
    ShownForm form;
    if (run) {
      runView(*form, View::Parameters, QStringLiteral("1"));
    }
    const QTemporaryDir dir;
    const QString error = form->saveRun(dir.filePath(name), true);
    QVERIFY2(error.contains(mentions), qPrintable(error));
    QVERIFY(!QFile::exists(dir.filePath(name)));
  }
};

QTEST_MAIN(FormSaveTest)
#include "FormSaveTest.moc"
