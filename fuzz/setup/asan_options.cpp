// The AddressSanitizer settings every fuzz target starts with. ASan reads
// these before ASAN_OPTIONS, so an option given there (by a person or by CI)
// still wins, option by option.
//
// quarantine_size_mb=32: freed memory is held back from reuse for the last
// 32 MB freed instead of 256 MB. A use after free of anything freed within
// those 32 MB is still caught, and an input of a target frees far less than
// that; with the larger quarantine nearly every allocation lands on pages
// never touched before, and the page faults and the fill of fresh memory
// take a large part of each run. Leak detection stays as it is.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=32";
}
