// Murmurel: one window with a web view showing the compiled-in interface.
// The program reads no arguments, environment settings or files of its own.
#include "startup/startup.hpp"

int main() {
  return murmurel::run_host({});
}
