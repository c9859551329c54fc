// BAlignment: where a layout puts an item inside a cell larger than the item may grow.
#ifndef WF_ALIGNMENT_H
#define WF_ALIGNMENT_H

#include <InterfaceDefs.h>

class BAlignment
{
public:
	BAlignment() : horizontal(B_ALIGN_HORIZONTAL_CENTER), vertical(B_ALIGN_VERTICAL_CENTER) {}
	BAlignment(alignment horizontal, vertical_alignment vertical)
	    : horizontal(horizontal), vertical(vertical)
	{
	}

	bool operator==(const BAlignment& other) const
	{
		return horizontal == other.horizontal && vertical == other.vertical;
	}

	alignment horizontal;
	vertical_alignment vertical;
};

#endif
