// Tektronix 4010 graphics: what the host sends after FS, GS, RS or US is
// read as vectors on a 1024 x 780 grid, texts at the last point, a bell
// that holds the picture, an erase and graphic input, and drawn on the
// graphics canvas until the picture ends. The canvas found at start-up and
// what is kept between visits live in the run's graphics (GraphicsState);
// reading the stream is tek_decoder's, drawing it this module's.
#pragma once

#include "terminal/connect_run.h"
#include "terminal/sequence_reader.h"

// Start-up: the canvas's stroked font and driver made available (a line
// for each that cannot be), then the canvas detected and GraphicsName set.
void RegisterGraphics(Machine& s);
void GraphicsInit(ConnectRun& s);
// TekGraphics on this run becomes the terminal's hook for FS, GS, RS and US.
void InstallTekGraphics(ConnectRun& s);

// Entered with FS, GS, RS or US as t.current; reads the following bytes
// into t.current (from the rest of the block, then the terminal's host)
// until the picture ends, and returns in text mode with the terminal page's
// window blank.
void TekGraphics(ConnectRun& s, TerminalContext& t);

// The cross-hair at (x pixels from the left, y pixels up from the bottom):
// every pixel of both arms gets its colour XOR 15, so drawing it twice
// puts the picture back exactly.
void DrawCrosshair(ConnectRun& s, int x, int y);

// Rounding to pixels: nearest with halves away from zero, and dropping the fraction.
int Nearest(double v);
int Trunc(double v);
