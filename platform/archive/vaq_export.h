// Marks what libvaq.so offers to its users; everything else in the library stays
// hidden, so the setup program can only reach the archive calls and the helpers
// declared next to them.
#pragma once

#define VAQ_EXPORT __attribute__((visibility("default")))
