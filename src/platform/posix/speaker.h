// The speaker on a host terminal: its bell, once per signal (a run of tones
// ended by silence).
#pragma once

#include "platform/console.h"
#include "platform/speaker.h"

class PosixSpeaker : public Speaker {
 public:
  explicit PosixSpeaker(Console& console) : console_(console) {}
  void Sound(int) override {
    if (!sounding_) console_.Bell();
    sounding_ = true;
  }
  void NoSound() override { sounding_ = false; }

 private:
  Console& console_;
  bool sounding_ = false;
};
