/*
 * Checks BMessage as a container: typed fields with several items under one name, read back by
 * name and index, and the status codes that tell why a lookup or change was refused. The messages
 * are local to each test and no looper runs, so the tests share no state. The early tests pin down
 * single rules with fixed values; the last drives one message through random edits and compares it
 * with a plain map after each.
 */
#include <Entry.h>
#include <Message.h>
#include <Messenger.h>

#include <string.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Adding under a name already in use appends an item, so "flag" holds true at index 0 and false at
// index 1; a Find call without an index must return item 0.
TEST(MessageTest, TypedFieldsRoundTripByNameAndIndex)
{
	BMessage message('Test');
	ASSERT_EQ(message.AddBool("flag", true), B_OK);
	ASSERT_EQ(message.AddBool("flag", false), B_OK);
	ASSERT_EQ(message.AddInt8("i8", -8), B_OK);
	ASSERT_EQ(message.AddInt32("i32", -123456), B_OK);
	ASSERT_EQ(message.AddInt32("i32", 42), B_OK);
	ASSERT_EQ(message.AddInt64("i64", 1LL << 40), B_OK);
	ASSERT_EQ(message.AddFloat("f", 1.5f), B_OK);
	ASSERT_EQ(message.AddDouble("d", -2.25), B_OK);
	ASSERT_EQ(message.AddString("s", "first"), B_OK);
	ASSERT_EQ(message.AddString("s", "zweite \xe2\x96\xb6"), B_OK);
	int anchor = 0;
	ASSERT_EQ(message.AddPointer("p", &anchor), B_OK);
	ASSERT_EQ(message.AddPoint("pt", BPoint(3, 4)), B_OK);
	ASSERT_EQ(message.AddRect("r", BRect(1, 2, 3, 4)), B_OK);
	// The data starts with a zero byte, so anything that treated it as a C string would lose the
	// rest.
	const uint8 raw[] = {0, 1, 2, 0xff};
	ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, raw, sizeof(raw)), B_OK);

	EXPECT_EQ(message.what, (uint32)'Test');
	bool flag = false;
	EXPECT_EQ(message.FindBool("flag", &flag), B_OK);
	EXPECT_TRUE(flag);
	EXPECT_EQ(message.FindBool("flag", 1, &flag), B_OK);
	EXPECT_FALSE(flag);
	int8 i8 = 0;
	EXPECT_EQ(message.FindInt8("i8", &i8), B_OK);
	EXPECT_EQ(i8, -8);
	int32 i32 = 0;
	EXPECT_EQ(message.FindInt32("i32", 0, &i32), B_OK);
	EXPECT_EQ(i32, -123456);
	EXPECT_EQ(message.FindInt32("i32", 1, &i32), B_OK);
	EXPECT_EQ(i32, 42);
	int64 i64 = 0;
	EXPECT_EQ(message.FindInt64("i64", &i64), B_OK);
	EXPECT_EQ(i64, 1LL << 40);
	float f = 0;
	EXPECT_EQ(message.FindFloat("f", &f), B_OK);
	EXPECT_EQ(f, 1.5f);
	double d = 0;
	EXPECT_EQ(message.FindDouble("d", &d), B_OK);
	EXPECT_EQ(d, -2.25);
	const char* s = NULL;
	EXPECT_EQ(message.FindString("s", &s), B_OK);
	EXPECT_STREQ(s, "first");
	EXPECT_EQ(message.FindString("s", 1, &s), B_OK);
	EXPECT_STREQ(s, "zweite \xe2\x96\xb6");
	void* p = NULL;
	EXPECT_EQ(message.FindPointer("p", &p), B_OK);
	EXPECT_EQ(p, &anchor);
	BPoint pt;
	EXPECT_EQ(message.FindPoint("pt", &pt), B_OK);
	EXPECT_EQ(pt, BPoint(3, 4));
	BRect r;
	EXPECT_EQ(message.FindRect("r", &r), B_OK);
	EXPECT_EQ(r, BRect(1, 2, 3, 4));
	const void* data = NULL;
	ssize_t size = 0;
	EXPECT_EQ(message.FindData("raw", B_RAW_TYPE, &data, &size), B_OK);
	// Fatal on a mismatch, because the memcmp below reads sizeof(raw) bytes from data and must not
	// run past a shorter item.
	ASSERT_EQ(size, (ssize_t)sizeof(raw));
	EXPECT_EQ(memcmp(data, raw, sizeof(raw)), 0);

	EXPECT_EQ(message.GetInt32("i32", 1, -1), 42);
	EXPECT_STREQ(message.GetString("missing", "fallback"), "fallback");
	EXPECT_TRUE(message.GetBool("flag"));
}

TEST(MessageTest, FindFailuresNameTheProblemAndLeaveTheOutputAlone)
{
	BMessage message;
	message.AddInt32("count", 7);
	message.AddString("name", "x");

	struct Case
	{
		const char* label;
		const char* name;
		int32 index;
		status_t expected;
	};
	// "count" holds one int32, so index 1 is the first past the end; "name" exists but holds a
	// string, so it fails on its type and not as absent.
	const Case cases[] = {
	    {"absent name", "nothing", 0, B_NAME_NOT_FOUND},
	    {"other type", "name", 0, B_BAD_TYPE},
	    {"past the end", "count", 1, B_BAD_INDEX},
	    {"negative index", "count", -1, B_BAD_INDEX},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		// No field holds 99, so finding it unchanged shows that the failed lookup wrote nothing.
		int32 value = 99;
		EXPECT_EQ(message.FindInt32(c.name, c.index, &value), c.expected);
		EXPECT_EQ(value, 99);
		EXPECT_FALSE(message.HasInt32(c.name, c.index));
	}
	const char* text = "untouched";
	EXPECT_EQ(message.FindString("count", &text), B_BAD_TYPE);
	EXPECT_STREQ(text, "untouched");
	int32 unused = 0;
	EXPECT_EQ(message.FindInt32(NULL, &unused), B_BAD_VALUE);

	// A name keeps its first type.
	EXPECT_EQ(message.AddString("count", "eight"), B_BAD_TYPE);
	EXPECT_EQ(message.AddInt32(NULL, 1), B_BAD_VALUE);
	type_code type = 0;
	int32 count = 0;
	EXPECT_EQ(message.GetInfo("count", &type, &count), B_OK);
	EXPECT_EQ(type, (type_code)B_INT32_TYPE);
	EXPECT_EQ(count, 1);
}

TEST(MessageTest, InfoRemovalAndEmptying)
{
	BMessage message;
	EXPECT_TRUE(message.IsEmpty());
	message.AddInt32("a", 1);
	message.AddInt32("a", 2);
	message.AddInt32("a", 3);
	message.AddString("b", "x");
	message.AddInt32("c", 1);

	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 3);
	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);
	EXPECT_EQ(message.CountNames(B_FLOAT_TYPE), 0);

	// GetInfo by type and index walks the names of that type in order.
	char* name = NULL;
	type_code type = 0;
	int32 count = 0;
	// The index counts only names of the requested type: "b" is a string and is skipped, so int32
	// index 1 is "c", the third name added.
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "c");
	EXPECT_EQ(count, 1);
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "a");
	EXPECT_EQ(count, 3);
	// These two fail for different reasons: int32 names exist, but only at 0 and 1, while no name
	// at all has the float type, which counts as a wrong type and not a bad index.
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 2, &name, &type, &count), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_FLOAT_TYPE, 0, &name, &type, &count), B_BAD_TYPE);

	EXPECT_EQ(message.RemoveData("a", 1), B_OK);
	int32 value = 0;
	// Removing index 1 from 1, 2, 3 closes the gap, so the 3 has moved down to index 1.
	EXPECT_EQ(message.FindInt32("a", 1, &value), B_OK);
	EXPECT_EQ(value, 3);
	EXPECT_EQ(message.RemoveData("a", 5), B_BAD_INDEX);
	EXPECT_EQ(message.RemoveName("b"), B_OK);
	EXPECT_EQ(message.RemoveName("b"), B_NAME_NOT_FOUND);
	EXPECT_FALSE(message.HasString("b"));
	// Removing the last item removes the name.
	EXPECT_EQ(message.RemoveData("c"), B_OK);
	EXPECT_EQ(message.GetInfo("c", &type), B_NAME_NOT_FOUND);
	// A message whose last field went is as empty as one that never had any.
	BMessage emptied;
	emptied.AddInt32("x", 1);
	emptied.RemoveName("x");
	EXPECT_TRUE(emptied.IsEmpty());
	EXPECT_TRUE(emptied.HasSameData(BMessage()));
	EXPECT_TRUE(BMessage().HasSameData(emptied));

	EXPECT_EQ(message.MakeEmpty(), B_OK);
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 0);
	// Usable again after emptying.
	EXPECT_EQ(message.AddFloat("a", 1), B_OK);
}

TEST(MessageTest, CopiesAreDeepAndIndependent)
{
	BMessage inner('Innr');
	inner.AddString("label", "inside");
	BMessage outer('Outr');
	outer.AddMessage("inner", &inner);
	outer.AddString("text", "before");

	BMessage copy(outer);
	copy.ReplaceString("text", "after");
	BMessage changed;
	// FindMessage fills a separate message, so the edit to it reaches copy only through the
	// ReplaceMessage below.
	ASSERT_EQ(copy.FindMessage("inner", &changed), B_OK);
	changed.ReplaceString("label", "changed");
	copy.ReplaceMessage("inner", &changed);

	const char* text = NULL;
	outer.FindString("text", &text);
	EXPECT_STREQ(text, "before");
	BMessage found;
	ASSERT_EQ(outer.FindMessage("inner", &found), B_OK);
	EXPECT_EQ(found.what, (uint32)'Innr');
	EXPECT_STREQ(found.GetString("label"), "inside");
	EXPECT_FALSE(outer.HasSameData(copy, true, true));

	BMessage assigned;
	// A field that outer lacks: assignment must replace the old contents, not merge with them.
	assigned.AddInt32("stale", 1);
	assigned = outer;
	EXPECT_EQ(assigned.what, (uint32)'Outr');
	EXPECT_FALSE(assigned.HasInt32("stale"));
	EXPECT_TRUE(assigned.HasSameData(outer, true, true));
}

TEST(MessageTest, ReplaceKeepsTypeAndIndexRules)
{
	BMessage message;
	message.AddInt32("n", 1);
	message.AddInt32("n", 2);
	EXPECT_EQ(message.ReplaceInt32("n", 1, 20), B_OK);
	EXPECT_EQ(message.GetInt32("n", 1, 0), 20);
	// Two items mean indexes 0 and 1, so index 2 is refused: replacing never appends.
	EXPECT_EQ(message.ReplaceInt32("n", 2, 30), B_BAD_INDEX);
	EXPECT_EQ(message.ReplaceFloat("n", 1.0f), B_BAD_TYPE);
	EXPECT_EQ(message.ReplaceInt32("none", 1), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.ReplaceString("none", "x"), B_NAME_NOT_FOUND);
}

TEST(MessageTest, RefsCarryTheirPath)
{
	entry_ref ref;
	ref.set_path("/tmp/skins/base.wsz");
	EXPECT_STREQ(ref.name, "base.wsz");

	BMessage message('Refs');
	ASSERT_EQ(message.AddRef("refs", &ref), B_OK);
	BMessage copy(message);
	entry_ref found;
	ASSERT_EQ(copy.FindRef("refs", &found), B_OK);
	EXPECT_STREQ(found.path(), "/tmp/skins/base.wsz");
	EXPECT_STREQ(found.name, "base.wsz");
	EXPECT_EQ(found, ref);
	EXPECT_EQ(copy.FindRef("refs", 1, &found), B_BAD_INDEX);
}

// The fields lie in one block, and an item added to, replaced in or removed from one field
// moves every field after it: a long run of random changes, checked after each against a
// plain model, finds an item that moved wrong, a length word that went stale, or a nested
// message that was paired with the wrong place.
TEST(MessageTest, FieldsSurviveRandomChangesAroundThem)
{
	// Two names of strings (variable size), two of int32 (fixed), one of messages (held).
	const char* names[] = {"alpha", "b", "a rather longer field name", "d", "nested"};
	// Every item is kept as text, whatever its type in the message, so one comparison serves
	// strings, numbers and nested messages. A name that loses all its items stays here with an
	// empty vector.
	std::map<std::string, std::vector<std::string>> model;
	// The fixed seed gives the same sequence of steps on each run, so a failing step can be
	// reproduced.
	std::mt19937 random(20);
	BMessage message('Rand');

	// Lengths run from 0 to 22: step 30 gives seven times 'e', step 23 an empty string. Replacing
	// an item with one of another length is what shifts the fields behind it.
	auto itemText = [](int step) { return std::string(size_t(step % 23), char('a' + step % 26)); };
	// A failed ASSERT in here leaves only the lambda, so the loop below has to look for fatal
	// failures itself.
	auto check = [&](const BMessage& checked) {
		int32 names = 0;
		for (const auto& [name, items] : model) {
			// The message drops a name together with its last item, so an empty vector stands for
			// a name that must be absent, and it is not counted.
			if (items.empty())
				continue;
			names++;
			type_code type = 0;
			int32 count = 0;
			ASSERT_EQ(checked.GetInfo(name.c_str(), &type, &count), B_OK) << name;
			ASSERT_EQ(count, (int32)items.size()) << name;
			for (int32 i = 0; i < count; i++) {
				std::string found;
				if (type == B_STRING_TYPE) {
					// No text contains '?' and no step is negative, so the defaults used here
					// cannot pass for a real item.
					found = checked.GetString(name.c_str(), i, "?");
				} else if (type == B_INT32_TYPE) {
					found = std::to_string(checked.GetInt32(name.c_str(), i, -1));
				} else {
					BMessage inner;
					ASSERT_EQ(checked.FindMessage(name.c_str(), i, &inner), B_OK);
					found = inner.GetString("text", "?");
				}
				ASSERT_EQ(found, items[i]) << name << " item " << i;
			}
		}
		// The loop above looks up only names the model has; the total also catches a name that
		// should be gone from the message.
		ASSERT_EQ(checked.CountNames(B_ANY_TYPE), names);
	};

	for (int step = 0; step < 600; step++) {
		int which = (int)(random() % 5);
		const char* name = names[which];
		std::vector<std::string>& items = model[name];
		int action = (int)(random() % 4);
		// Avoids a modulo by zero; the 0 goes unused, since an empty field takes the adding
		// branch.
		int32 index = items.empty() ? 0 : (int32)(random() % items.size());
		std::string text = which == 1 || which == 3 ? std::to_string(step) : itemText(step);
		// Two of the four actions add and one removes, so the fields tend to grow over the run. An
		// empty field gets an item whatever the action, as it has nothing to remove or replace.
		if (action <= 1 || items.empty()) {
			if (which == 1 || which == 3) {
				ASSERT_EQ(message.AddInt32(name, step), B_OK);
			} else if (which == 4) {
				BMessage inner('Innr');
				inner.AddString("text", text.c_str());
				ASSERT_EQ(message.AddMessage(name, &inner), B_OK);
			} else {
				ASSERT_EQ(message.AddString(name, text.c_str()), B_OK);
			}
			items.push_back(text);
		} else if (action == 2) {
			ASSERT_EQ(message.RemoveData(name, index), B_OK);
			items.erase(items.begin() + index);
		} else {
			if (which == 1 || which == 3) {
				ASSERT_EQ(message.ReplaceInt32(name, index, step), B_OK);
			} else if (which == 4) {
				BMessage inner('Innr');
				inner.AddString("text", text.c_str());
				ASSERT_EQ(message.ReplaceMessage(name, index, &inner), B_OK);
			} else {
				ASSERT_EQ(message.ReplaceString(name, index, text.c_str()), B_OK);
			}
			items[index] = text;
		}
		SCOPED_TRACE(step);
		check(message);
		if (step % 50 == 0) {
			BMessage copy(message);
			check(copy);
			EXPECT_TRUE(copy.HasSameData(message, true, true));
		}
		// Ends the test at the first failed check, because message and model no longer agree from
		// there on.
		if (HasFatalFailure())
			return;
	}
}

} // namespace
