// load_add_on finds the program's own add-ons by name (here the build's, as for any program
// inside the build folder) and refuses what it cannot load.
#include <Errors.h>
#include <image.h>

#include <gtest/gtest.h>

namespace {

TEST(AddOn, TheProgramsOwnAddOnIsFoundByNameAndItsSymbolsByTheirs)
{
	image_id addOn = load_add_on("libwf_desktop_bus.so");
	ASSERT_GT(addOn, 0);
	void* entry = nullptr;
	EXPECT_EQ(get_image_symbol(addOn, "wf_desktop_bus", B_SYMBOL_TYPE_TEXT, &entry), B_OK);
	EXPECT_NE(entry, nullptr);
	// Only the entry is exported.
	EXPECT_EQ(get_image_symbol(addOn, "SecretServiceLookup", B_SYMBOL_TYPE_ANY, &entry),
	          B_ENTRY_NOT_FOUND);
	// A second load is a reference of its own.
	image_id again = load_add_on("libwf_desktop_bus.so");
	ASSERT_GT(again, 0);
	EXPECT_NE(again, addOn);
	EXPECT_EQ(unload_add_on(again), B_OK);
	EXPECT_EQ(unload_add_on(again), B_BAD_IMAGE_ID);
	EXPECT_EQ(get_image_symbol(again, "wf_desktop_bus", B_SYMBOL_TYPE_TEXT, &entry),
	          B_BAD_IMAGE_ID);
	EXPECT_EQ(get_image_symbol(addOn, "wf_desktop_bus", B_SYMBOL_TYPE_TEXT, &entry), B_OK);
}

TEST(AddOn, WhatCannotBeLoadedIsRefused)
{
	struct Case
	{
		const char* path;
		status_t expected;
	};
	const Case cases[] = {
	    {"", B_BAD_VALUE},
	    {"libwf_no_such_add_on.so", B_ENTRY_NOT_FOUND},
	    {"/nonexistent/libwf_tls.so", B_ENTRY_NOT_FOUND},
	    // A file that is no shared object.
	    {"/etc/passwd", B_MISSING_LIBRARY},
	};
	for (const Case& c : cases)
		EXPECT_EQ(load_add_on(c.path), c.expected) << c.path;
	EXPECT_EQ(load_add_on(nullptr), B_BAD_VALUE);
	EXPECT_EQ(unload_add_on(0), B_BAD_IMAGE_ID);
}

} // namespace
