/*
 * Enters the program: passes the command line to app::run, then returns 0.
 */
#include "app/run.h"

int main(int argc, char** argv) {
  nivo::app::run(argc, argv);
  return 0;
}
