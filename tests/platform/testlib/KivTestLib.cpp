// A small shared library with known exports for the library-loader tests.
extern "C" {

__attribute__((visibility("default"))) int KivTestAdd(int a, int b) {
  return a + b;
}

__attribute__((visibility("default"))) const char* KivTestName() {
  return "KivTestLib";
}
}
