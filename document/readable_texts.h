// Keeping the texts of a turned page drawing readable: a page that turns a whole drawing round
// (the plan view by a half turn) would otherwise print its labels upside down.
#pragma once

class CBlockDescriptor;

// Turns every text whose turn would make it read upside down on the page (more than a quarter turn
// either way from upright; exactly a quarter turn clockwise counts as upside down) by another half
// turn about the centre of its box, so that every text reads from the bottom or from the right.
// The text keeps the box it covers: instead of moving its point, its anchors are mirrored (a text
// that started at its point ends there, one standing above its point hangs below it).
void TurnTextsUpright(CBlockDescriptor& block);
