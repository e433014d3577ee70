#pragma once

// The renderer run in-process, its standard output and error captured, for
// the render tests.

#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <string>

#include "render/Render.h"

namespace renderrun {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Everything written to file so far.
inline std::string readStream(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, n);
  }
  return text;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// renderMain on args; out, when given, replaces the captured standard output.
inline Outcome runRender(QStringList args, std::FILE* out = nullptr) {
  args.prepend(QStringLiteral("sivia-render"));
  const FilePtr captured(std::tmpfile());
  const FilePtr err(std::tmpfile());
  Outcome run;
  run.status = renderMain(args, out != nullptr ? out : captured.get(), err.get());
  run.out = readStream(captured.get());
  run.err = readStream(err.get());
  return run;
}

}  // namespace renderrun
