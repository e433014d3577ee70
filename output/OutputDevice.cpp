/*
 * Passes Qt's writes straight to the OutputFile, which does its own buffering, hence Unbuffered.
 */
#include "output/OutputDevice.h"

#include <cstring>

OutputDevice::OutputDevice(OutputFile& file) : file_(file) {
  QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 OutputDevice::readData(char* /*data*/, qint64 /*maxSize*/) {
  return -1;
}

qint64 OutputDevice::writeData(const char* data, qint64 size) {
  // Tested before the cast, which would turn a negative size huge.
  if (size < 0 || !file_.write(data, static_cast<std::size_t>(size))) {
    setErrorString(QString::fromLocal8Bit(std::strerror(file_.error())));
    return -1;
  }
  return size;
}
