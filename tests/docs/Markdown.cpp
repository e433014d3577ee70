/*
 * Splits a page's text at line breaks and scans it with one fence test, which the block reader,
 * the block replacer, the prose filter and the anchor list share, so they agree on where blocks
 * begin and end. Each scan keeps its own position or in-block flag; nothing but compiled patterns
 * outlives a call. The line diff works apart from this, on two lists of lines.
 */
#include "Markdown.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {

// A fence: three or more backticks at the start of a line.
bool isFence(const QString& line) {
  // Text after the backticks is not looked at, so one test finds both opening and closing lines.
  return line.startsWith(QLatin1StringView("```"));
}

}  // namespace

QString readPage(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

std::vector<FencedBlock> fencedBlocks(const QString& text) {
  std::vector<FencedBlock> blocks;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    if (!isFence(lines[i])) {
      continue;
    }
    FencedBlock block;
    block.info = lines[i].mid(3).trimmed();
    block.firstLine = i + 2;
    // Stops on the closing fence, which the outer loop's increment then steps over; otherwise it
    // would open another block. An unclosed block runs to the end of the text.
    for (++i; i < lines.size() && !isFence(lines[i]); ++i) {
      block.body << lines[i];
    }
    blocks.push_back(block);
  }
  return blocks;
}

QString replaceBlock(const QString& text, const QString& info, int n, const QStringList& body) {
  QStringList lines = text.split(QLatin1Char('\n'));
  int seen = 0;
  for (int i = 0; i < lines.size(); ++i) {
    if (!isFence(lines[i])) {
      continue;
    }
    // The count moves only when the info string matches, so n = 1 with "sh" picks the second "sh"
    // block whatever lies between.
    const bool wanted = lines[i].mid(3).trimmed() == info && seen++ == n;
    int end = i + 1;
    while (end < lines.size() && !isFence(lines[end])) {
      ++end;
    }
    if (wanted) {
      lines.remove(i + 1, end - i - 1);
      for (int k = 0; k < body.size(); ++k) {
        lines.insert(i + 1 + k, body[k]);
      }
      return lines.join(QLatin1Char('\n'));
    }
    i = end;
  }
  return text;
}

QString proseOf(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  bool inBlock = false;
  for (QString& line : lines) {
    if (isFence(line)) {
      inBlock = !inBlock;
      line.clear();
    } else if (inBlock) {
      line.clear();
    }
  }
  QString prose = lines.join(QLatin1Char('\n'));
  // Inline code, which may run over a line break.
  static const QRegularExpression code(QStringLiteral("`[^`]*`"));
  // Matches are found in prose while blanked is edited. Characters are replaced one for one, so
  // the offsets fit both.
  QRegularExpressionMatchIterator it = code.globalMatch(prose);
  QString blanked = prose;
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    for (qsizetype k = m.capturedStart(); k < m.capturedEnd(); ++k) {
      if (blanked[k] != QLatin1Char('\n')) {
        blanked[k] = QLatin1Char(' ');
      }
    }
  }
  return blanked;
}

QString headingAnchor(const QString& heading) {
  QString anchor;
  for (const QChar c : heading.toLower()) {
    if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
      anchor += c;
    } else if (c == QLatin1Char(' ')) {
      // Each space gives its own hyphen: "A & B" becomes "a--b".
      anchor += QLatin1Char('-');
    }
  }
  return anchor;
}

QStringList pageAnchors(const QString& text) {
  static const QRegularExpression heading(QStringLiteral("^#{1,6}\\s+(.*?)\\s*#*\\s*$"));
  // The heading's own text, its code spans included.
  QStringList lines = text.split(QLatin1Char('\n'));
  bool inBlock = false;
  QStringList anchors;
  for (const QString& line : lines) {
    if (isFence(line)) {
      inBlock = !inBlock;
      continue;
    }
    const QRegularExpressionMatch m = heading.match(line);
    if (inBlock || !m.hasMatch()) {
      continue;
    }
    const QString base = headingAnchor(m.captured(1));
    QString anchor = base;
    // Tries suffixes until one is free, so three "Usage" headings give usage, usage-1 and usage-2.
    for (int repeat = 1; anchors.contains(anchor); ++repeat) {
      anchor = base + QLatin1Char('-') + QString::number(repeat);
    }
    anchors << anchor;
  }
  return anchors;
}

QString lineDiff(const QStringList& expected, const QStringList& actual) {
  // The longest common subsequence, from the end: blocks are a few dozen
  // lines.
  const auto n = static_cast<std::size_t>(expected.size());
  const auto m = static_cast<std::size_t>(actual.size());
  // common[i][j] is the common length of the tails from i and j; the extra zero row and column
  // stand for empty tails.
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[i][j] = expected[static_cast<qsizetype>(i)] == actual[static_cast<qsizetype>(j)]
                         ? common[i + 1][j + 1] + 1
                         : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  QString diff;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m &&
        expected[static_cast<qsizetype>(i)] == actual[static_cast<qsizetype>(j)]) {
      diff += QLatin1String("  ") + expected[static_cast<qsizetype>(i)] + QLatin1Char('\n');
      ++i;
      // On a tie the expected line goes first, so a changed line shows as "-" then "+".
      ++j;
    } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
      diff += QLatin1String("- ") + expected[static_cast<qsizetype>(i)] + QLatin1Char('\n');
      ++i;
    } else {
      diff += QLatin1String("+ ") + actual[static_cast<qsizetype>(j)] + QLatin1Char('\n');
      ++j;
    }
  }
  return diff;
}
