/*
 * Collects the address of each sheet and text object as its constructor runs, and hands out the
 * two lists by reference.
 */
#include "OwnSkin.h"

namespace {

// Function-local, so registrations from any file's static initialisers find them made.
std::vector<const OwnSheet*>& SheetList()
{
	static std::vector<const OwnSheet*> sheets;
	return sheets;
}

std::vector<const OwnText*>& TextList()
{
	static std::vector<const OwnText*> texts;
	return texts;
}

} // namespace

OwnSheet::OwnSheet(const char* name, int32 width, int32 height, DrawFunction draw)
    : name(name), width(width), height(height), draw(draw)
{
	// The list keeps a bare pointer, so the object must outlive every use of the list; an implicit
	// copy does not register.
	SheetList().push_back(this);
}

OwnText::OwnText(const char* name, TextFunction text) : name(name), text(text)
{
	TextList().push_back(this);
}

const std::vector<const OwnSheet*>& OwnSheets()
{
	return SheetList();
}

const std::vector<const OwnText*>& OwnTexts()
{
	return TextList();
}
