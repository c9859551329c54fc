/*
 * Runs the application object to its end, then exits with 0, ignoring any result of Run.
 */
#include "PandoraApp.h"

int main()
{
	PandoraApp app;
	app.Run();
	return 0;
}
