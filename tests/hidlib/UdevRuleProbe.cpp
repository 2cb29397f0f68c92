// Plugs the board and a mouse into umockdev's fake sysfs and has udevadm
// work out, with the rules it finds, what each hidraw node would get. Run
// under umockdev-wrapper; check-udev-rule reads the two reports.
//
// Usage: capmon_udev_rule_probe OUTDIR   (writes OUTDIR/board.txt, mouse.txt)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "MockHidDevices.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  capmon::test::MockHidDevices devices;
  if (!devices.Ready()) return 1;
  capmon::test::MockDevice board;
  board.port = "1-1";
  board.hidraw = 0;
  board.descriptor = capmon::test::UnnumberedDescriptor();
  capmon::test::MockDevice mouse = board;
  mouse.port = "1-2";
  mouse.hidraw = 1;
  mouse.vendorId = 0x046D;
  mouse.productId = 0xC077;
  mouse.product = "USB Optical Mouse";
  devices.Plug(board);
  devices.Plug(mouse);
  int failed = 0;
  for (const auto& [device, name] : {std::pair{board, "board"}, std::pair{mouse, "mouse"}}) {
    // Paths are ours, made above: nothing from outside reaches the shell.
    const std::string command = "udevadm test --action=add '" + device.HidrawPath() + "' >'" + out +
                                "/" + name + ".txt' 2>&1";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "capmon_udev_rule_probe: udevadm test failed for the %s\n", name);
      failed = 1;
    }
  }
  return failed;
}
