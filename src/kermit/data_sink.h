// Where received file data goes: a file on disk or the printer, each taking
// runs of one byte as the data field decodes into them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/printer.h"

class DataSink {
 public:
  virtual ~DataSink() = default;
  // count copies of byte; false when they could not all be taken.
  virtual bool Put(std::uint8_t byte, int count) = 0;
  // After a failed Put: what the screen says, and what the peer is told.
  virtual std::string Failure() const = 0;
  virtual std::string PeerFailure() const = 0;
};

class FileSink : public DataSink {
 public:
  explicit FileSink(ByteFile& file) : file_(file) {}
  bool Put(std::uint8_t byte, int count) override;
  std::string Failure() const override { return " Disk is Full or file too large"; }
  std::string PeerFailure() const override { return "Disk full or write error"; }

 private:
  ByteFile& file_;
};

class PrinterSink : public DataSink {
 public:
  explicit PrinterSink(Printer& printer) : printer_(printer) {}
  bool Put(std::uint8_t byte, int count) override;
  std::string Failure() const override;
  std::string PeerFailure() const override { return "Printer failed"; }

 private:
  Printer& printer_;
  Fault fault_;  // of the character that did not go
};
