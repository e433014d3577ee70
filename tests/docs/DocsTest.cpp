// The README and the pages under docs/ tell the truth about the programs as
// they are built: every console block is what its commands print today, and
// every relative link and anchor leads somewhere.
//
// A console block (```console) is a transcript: each line starting with
// "$ " is a command (a line ending in a backslash goes on to the next), the
// lines after it what it prints, standard output and standard error
// together. The commands of a block run in order in one shell, in a scratch
// folder holding a copy of examples/, with sivia and sivia-render the
// programs of this build and no display. Times ("0.006 s") are masked on
// both sides. SIVIA_WRITE_CONSOLE=1 writes what the commands print into
// the pages instead.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Markdown.h"

namespace {

const QString kSource = QStringLiteral(SIVIA_SOURCE_DIR);

// The pages the project keeps for its readers, relative to the source.
QStringList pages() {
  QStringList names = {QStringLiteral("README.md"), QStringLiteral("CONTRIBUTING.md")};
  const QStringList docs =
      QDir(kSource + QStringLiteral("/docs")).entryList({QStringLiteral("*.md")}, QDir::Files);
  for (const QString& name : docs) {
    names << QStringLiteral("docs/") + name;
  }
  return names;
}

QString shellQuoted(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The commands of a transcript, each as its lines with the "$ " dropped;
// empty with a message when the block does not start with one.
std::vector<QStringList> commandsOf(const QStringList& body) {
  std::vector<QStringList> commands;
  bool continued = false;
  for (const QString& line : body) {
    if (continued) {
      commands.back() << line;
    } else if (line.startsWith(QLatin1String("$ "))) {
      commands.push_back({line.mid(2)});
    } else {
      continue;
    }
    continued = line.endsWith(QLatin1Char('\\'));
  }
  return commands;
}

// The masked form both sides are compared in.
QStringList masked(QStringList lines) {
  static const QRegularExpression time(QStringLiteral("\\b[0-9]+\\.[0-9]+ s\\b"));
  for (QString& line : lines) {
    line.replace(time, QStringLiteral("… s"));
  }
  return lines;
}

// A scratch folder as a reader's: the examples, and the two programs on
// the PATH.
class Scratch {
 public:
  Scratch() {
    EXPECT_TRUE(dir_.isValid());
    const QDir root(dir_.path());
    EXPECT_TRUE(root.mkpath(QStringLiteral("bin")));
    EXPECT_TRUE(QFile::link(QStringLiteral(SIVIA_RENDER_BINARY), bin("sivia-render")));
    EXPECT_TRUE(QFile::link(QStringLiteral(SIVIA_WINDOW_BINARY), bin("sivia")));
    EXPECT_TRUE(root.mkpath(QStringLiteral("examples")));
    QDirIterator examples(kSource + QStringLiteral("/examples"), QDir::Files);
    while (examples.hasNext()) {
      const QFileInfo example(examples.next());
      EXPECT_TRUE(QFile::copy(example.filePath(),
                              root.filePath(QStringLiteral("examples/") + example.fileName())));
    }
  }
  [[nodiscard]] QString path() const { return dir_.path(); }
  [[nodiscard]] QString bin(const char* name) const {
    return dir_.filePath(QStringLiteral("bin/") + QLatin1StringView(name));
  }

 private:
  QTemporaryDir dir_;
};

// What the commands print, as the block would show it.
QStringList transcript(const std::vector<QStringList>& commands) {
  Scratch scratch;
  QString script = QStringLiteral("exec 2>&1\n");
  for (const QStringList& command : commands) {
    // The status of the command before, for an "echo $?" after the echo.
    script += QStringLiteral("sivia_status=$?\n");
    for (int i = 0; i < command.size(); ++i) {
      script += QStringLiteral("printf '%s\\n' ") +
                shellQuoted((i == 0 ? QStringLiteral("$ ") : QString()) + command[i]) +
                QLatin1Char('\n');
    }
    script += QStringLiteral("(exit $sivia_status)\n") + command.join(QLatin1Char('\n')) +
              QLatin1Char('\n');
  }
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), scratch.path() + QStringLiteral("/bin:/usr/bin:/bin"));
  environment.insert(QStringLiteral("HOME"), scratch.path());
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  // A sanitizer build's settings go through.
  const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
  for (const QString& name : own.keys()) {
    if (name.endsWith(QLatin1String("SAN_OPTIONS"))) {
      environment.insert(name, own.value(name));
    }
  }
  QProcess shell;
  shell.setProcessEnvironment(environment);
  shell.setWorkingDirectory(scratch.path());
  shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
  EXPECT_TRUE(shell.waitForFinished(300000)) << "the commands did not finish";
  QString out = QString::fromUtf8(shell.readAllStandardOutput());
  out.replace(scratch.path(), QStringLiteral("."));
  if (out.endsWith(QLatin1Char('\n'))) {
    out.chop(1);
  }
  return out.split(QLatin1Char('\n'));
}

TEST(ConsoleBlocks, PrintWhatTheirCommandsPrint) {
  const bool write = qEnvironmentVariableIsSet("SIVIA_WRITE_CONSOLE");
  int checked = 0;
  for (const QString& page : pages()) {
    const QString path = kSource + QLatin1Char('/') + page;
    QString text = readPage(path);
    int n = 0;
    for (const FencedBlock& block : fencedBlocks(text)) {
      if (block.info != QLatin1String("console")) {
        continue;
      }
      const int index = n++;
      SCOPED_TRACE(QStringLiteral("%1:%2").arg(page).arg(block.firstLine).toStdString());
      const std::vector<QStringList> commands = commandsOf(block.body);
      if (block.body.isEmpty() || !block.body.first().startsWith(QLatin1String("$ "))) {
        ADD_FAILURE() << "a console block starts with a command, '$ ' and its text";
        continue;
      }
      const QStringList printed = transcript(commands);
      ++checked;
      const QStringList expected = masked(block.body);
      const QStringList actual = masked(printed);
      if (write) {
        // A block that differs in its times alone keeps them.
        if (expected != actual) {
          text = replaceBlock(text, QStringLiteral("console"), index, printed);
        }
        continue;
      }
      EXPECT_TRUE(expected == actual)
          << page.toStdString() << ":" << block.firstLine
          << ": the block is not what its commands print (- the page, + the programs):\n"
          << lineDiff(expected, actual).toStdString()
          << "regenerate it with SIVIA_WRITE_CONSOLE=1 ctest --test-dir build/default -R "
             "'^docs\\.ConsoleBlocks'";
    }
    if (write) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
      file.write(text.toUtf8());
    }
  }
  // The pages have transcripts to check: a parser that found none would
  // pass everything.
  EXPECT_GT(checked, 0);
}

// Every relative link (and picture) of a page names a file of the tree, and
// every #anchor a heading of the page it points into.
TEST(Links, LeadSomewhere) {
  static const QRegularExpression link(
      QStringLiteral("!?\\[[^\\]]*\\]\\(\\s*<?([^)\\s>]*)>?(?:\\s+\"[^\"]*\")?\\s*\\)"));
  int relative = 0;
  for (const QString& page : pages()) {
    const QString path = kSource + QLatin1Char('/') + page;
    const QString text = readPage(path);
    ASSERT_FALSE(text.isEmpty()) << "cannot read " << page.toStdString();
    const QString prose = proseOf(text);
    QRegularExpressionMatchIterator it = link.globalMatch(prose);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      const QString target = m.captured(1);
      if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:"))) {
        continue;
      }
      ++relative;
      const auto line = prose.left(m.capturedStart()).count(QLatin1Char('\n')) + 1;
      const QString where = page + QLatin1Char(':') + QString::number(line) +
                            QLatin1String(": the link '") + target + QLatin1Char('\'');
      const qsizetype hash = target.indexOf(QLatin1Char('#'));
      const QString file = hash < 0 ? target : target.left(hash);
      const QString anchor = hash < 0 ? QString() : target.mid(hash + 1);
      const QString into = file.isEmpty() ? path : QFileInfo(path).dir().absoluteFilePath(file);
      if (!QFileInfo::exists(into)) {
        ADD_FAILURE() << where.toStdString() << " names no file";
        continue;
      }
      if (anchor.isEmpty()) {
        continue;
      }
      if (!into.endsWith(QLatin1String(".md"))) {
        ADD_FAILURE() << where.toStdString() << " has an anchor into a file that is not a page";
        continue;
      }
      const QStringList anchors = pageAnchors(readPage(into));
      EXPECT_TRUE(anchors.contains(anchor))
          << where.toStdString() << " names no heading; the headings there: "
          << anchors.join(QLatin1String(", ")).toStdString();
    }
  }
  EXPECT_GT(relative, 0);
}

}  // namespace
