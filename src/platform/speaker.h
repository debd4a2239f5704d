// The PC speaker: one tone at a time until silenced.
#pragma once

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Sound(int hz) = 0;
  virtual void NoSound() = 0;
};
