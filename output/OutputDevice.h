#pragma once

#include <QIODevice>

#include "output/OutputFile.h"

// A write-only, sequential QIODevice over an OutputFile, for Qt's writers
// (QImage::save, QXmlStreamWriter, ...). A failed write keeps the file's
// errno; errorString() is the file's reason.
class OutputDevice final : public QIODevice {
 public:
  // Open for writing at once, as long as the file is.
  explicit OutputDevice(OutputFile& file);

  [[nodiscard]] bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  OutputFile& file_;
};
