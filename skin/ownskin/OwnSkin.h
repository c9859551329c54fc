// The program's own skin: the sheets and text members that wrenfold-ownskin draws and packs
// into a .wsz archive at build time.
//
// Each sheet lives in a source file of its own under sheets/ and registers itself with a
// file-scope OwnSheet (name, size in pixels, drawing function); a text member registers
// with an OwnText. The tool writes every registered member in name order, so adding a
// sheet is adding one file: sheets/EqMainSheet.cpp holding
//
//     static void DrawEqMain(SkinCanvas& canvas) { ... }
//     static const OwnSheet kEqMain("eqmain.bmp", 275, 315, DrawEqMain);
//
// The canvas starts black; the shared colours are in OwnSkinPalette.h. Registration runs
// during static initialisation of the tool alone; nothing here is part of the program.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

class SkinCanvas;

struct OwnSheet
{
	using DrawFunction = void (*)(SkinCanvas& canvas);

	OwnSheet(const char* name, int32 width, int32 height, DrawFunction draw);

	const char* name;
	int32 width;
	int32 height;
	DrawFunction draw;
};

struct OwnText
{
	using TextFunction = std::string (*)();

	OwnText(const char* name, TextFunction text);

	const char* name;
	TextFunction text;
};

// Everything registered so far, in registration order.
const std::vector<const OwnSheet*>& OwnSheets();
const std::vector<const OwnText*>& OwnTexts();
