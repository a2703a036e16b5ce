// PENDING: placeholder definitions so that every folder links while its owner builds
// the real ones; each owner deletes its part, and this file goes when empty.
#include "topology/padding_division.h"

void DividePaddingBehindSwitch(HpcAddressKey, UINT8&, UINT16&, UINT16&, UINT8& ioSizeKb) {
  ioSizeKb = 0;
}
