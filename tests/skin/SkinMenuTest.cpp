/*
 * Checks the five rows that AddSkinMenuItems puts into an empty menu, in order, for three pairs of
 * scale and smoothing: each row's label, message code and check mark.
 */
#include <gtest/gtest.h>

#include <Menu.h>
#include <MenuItem.h>

#include <string>

#include "SkinMenu.h"

namespace {

TEST(SkinMenu, TheSkinItemsAndTheirMarks)
{
	for (auto [scale, smooth] : {std::pair{1, false}, {2, true}, {2, false}}) {
		SCOPED_TRACE(scale);
		BMenu menu("skin");
		AddSkinMenuItems(&menu, scale, smooth);
		const struct
		{
			const char* label;
			uint32 what;
			bool marked;
		} items[] = {
		    {"Load Skin (.wsz)\xe2\x80\xa6", 'Skin', false},
		    {"Exit Skin Mode", 'SkCl', false},
		    {nullptr, 0, false},
		    {"Double Size (2\xc3\x97)", 'Sk2x', scale == 2},
		    {"Smooth Scaling", 'SkSm', smooth},
		};
		ASSERT_EQ(menu.CountItems(), 5);
		for (int32 i = 0; i < 5; i++) {
			SCOPED_TRACE(i);
			BMenuItem* item = menu.ItemAt(i);
			// A null label stands for the separator row, which is recognised by having no message.
			if (items[i].label == nullptr) {
				EXPECT_EQ(item->Message(), nullptr);
				continue;
			}
			EXPECT_STREQ(item->Label(), items[i].label);
			// Fatal, because the next lines dereference the message.
			ASSERT_NE(item->Message(), nullptr);
			EXPECT_EQ(item->Message()->what, items[i].what);
			EXPECT_TRUE(item->Message()->IsEmpty());
			EXPECT_EQ(item->IsMarked(), items[i].marked);
		}
	}
}

} // namespace
