// An object of a function's static storage that is never destroyed: a detached thread may still
// use it while the program exits and runs the destructors of statics.
#pragma once

namespace zephyra {

template <class T>
union Immortal {
  T value;
  Immortal() : value() {}
  ~Immortal() {}
};

}  // namespace zephyra
