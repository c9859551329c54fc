/*
 * Clamps a point to a rectangle, edges included; left and top win if the sides are reversed.
 */
#include <Point.h>

#include <Rect.h>

void BPoint::ConstrainTo(BRect rect)
{
	x = fmaxf(fminf(x, rect.right), rect.left);
	y = fmaxf(fminf(y, rect.bottom), rect.top);
}
