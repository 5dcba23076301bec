// A module of another gavrol-batch build: its entry points are there, its
// build token is not this build's. The program must refuse it before
// calling anything else in it.
extern "C" __attribute__((visibility("default"))) const char* gavrol_batch_module_build() {
  return "0.00-stale";
}

// Never to be called: the program stops at the token.
extern "C" __attribute__((visibility("default"))) const void* gavrol_batch_media() {
  __builtin_trap();
}
