// wrenfold-ownskin: draws the program's own skin and packs it as a .wsz archive.
//
//     wrenfold-ownskin OUTPUT.wsz [SHEET-FOLDER]
//
// Every registered sheet (see OwnSkin.h) is drawn on a black B_RGB32 bitmap of its size,
// written as a 24-bit BMP and deflated into the archive with the registered text members,
// in name order; with a sheet folder the BMPs are also written there, for a person to look
// at. The archive is written beside OUTPUT and renamed onto it, so a failed run never
// leaves half an archive. Exit status 1 on any failure, with a line on standard error.
#include <Bitmap.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "BmpWriter.h"
#include "OwnSkin.h"
#include "SkinCanvas.h"
#include "ZipWriter.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	out.close();
	return bool(out);
}

int Fail(const std::string& what)
{
	std::fprintf(stderr, "wrenfold-ownskin: %s\n", what.c_str());
	return 1;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2 || argc > 3)
		return Fail("usage: wrenfold-ownskin OUTPUT.wsz [SHEET-FOLDER]");
	const std::string output = argv[1];
	const std::string folder = argc == 3 ? argv[2] : "";

	std::map<std::string, std::vector<unsigned char>> members;
	for (const OwnSheet* sheet : OwnSheets()) {
		BBitmap bitmap(BRect(0, 0, sheet->width - 1, sheet->height - 1), B_RGB32);
		if (!bitmap.IsValid())
			return Fail(std::string("cannot make the bitmap of ") + sheet->name);
		{
			SkinCanvas canvas(&bitmap);
			sheet->draw(canvas);
		}
		members[sheet->name] = BmpBytes(bitmap);
		if (!folder.empty() && !WriteFile(folder + "/" + sheet->name, members[sheet->name]))
			return Fail("cannot write " + folder + "/" + sheet->name);
	}
	for (const OwnText* text : OwnTexts()) {
		std::string content = text->text();
		members[text->name] = std::vector<unsigned char>(content.begin(), content.end());
	}

	ZipWriter archive;
	for (const auto& [name, bytes] : members) {
		if (!archive.Add(name, bytes))
			return Fail("cannot deflate " + name);
	}
	const std::string partial = output + ".part";
	if (!WriteFile(partial, archive.Finish()))
		return Fail("cannot write " + partial);
	if (std::rename(partial.c_str(), output.c_str()) != 0)
		return Fail("cannot rename " + partial + " to " + output);
	return 0;
}
