#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "PagedBytes.h"

namespace {

// Whether every page of [from, from + size) is mapped: mincore fails on pages that are not.
bool Mapped(const uint8_t* from, size_t size)
{
	size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	std::vector<unsigned char> residency((size + page - 1) / page);
	return mincore(const_cast<uint8_t*>(from), size, residency.data()) == 0;
}

TEST(PagedBytes, GivesBackWholePagesBehindTheReader)
{
	const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	std::vector<uint8_t> source(10 * page + 123);
	for (size_t i = 0; i < source.size(); i++)
		source[i] = uint8_t(i * 7);
	PagedBytes bytes;
	ASSERT_TRUE(bytes.Assign(source.data(), source.size()));
	ASSERT_EQ(bytes.Size(), source.size());
	EXPECT_TRUE(std::equal(source.begin(), source.end(), bytes.Data()));
	EXPECT_FALSE(bytes.Assign(source.data(), source.size())) << "holds one copy only";

	const uint8_t* data = bytes.Data();
	// A part of a page stays: the reader is still in it.
	bytes.ReleaseBefore(3 * page + 10);
	EXPECT_FALSE(Mapped(data, page));
	EXPECT_FALSE(Mapped(data + 2 * page, page));
	EXPECT_TRUE(Mapped(data + 3 * page, 7 * page + 123));
	EXPECT_EQ(data[3 * page + 10], source[3 * page + 10]);
	// Going back gives nothing; past the end gives everything, the last partial page too.
	bytes.ReleaseBefore(page);
	EXPECT_TRUE(Mapped(data + 3 * page, page));
	bytes.ReleaseBefore(source.size() + 1);
	EXPECT_FALSE(Mapped(data + 10 * page, page));
}

TEST(PagedBytes, NothingToHoldIsRefused)
{
	PagedBytes bytes;
	uint8_t one = 1;
	EXPECT_FALSE(bytes.Assign(&one, 0));
	EXPECT_EQ(bytes.Data(), nullptr);
	bytes.ReleaseBefore(100); // harmless
}

} // namespace
