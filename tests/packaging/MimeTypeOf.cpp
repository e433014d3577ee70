// Prints the MIME type that Qt's database gives each file named, one a line:
// what a Qt file manager goes by when a problem file is double-clicked.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
  const QCoreApplication application(argc, argv);
  const QMimeDatabase database;
  for (const QString& path : QCoreApplication::arguments().mid(1)) {
    std::printf("%s\n", qPrintable(database.mimeTypeForFile(path).name()));
  }
  return 0;
}
