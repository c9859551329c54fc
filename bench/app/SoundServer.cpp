#include "SoundServer.h"

#include <sys/stat.h>
#include <unistd.h>

bool SoundServer::Start(const std::string& binary, const std::string& folder)
{
	fSocket = folder + "/native";
	// -n: no default script, only the two modules; no real-time scheduling, no idle exit,
	// no D-Bus (the driver's session address leads nowhere).
	if (!fProcess.Start({binary, "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
	                     "--realtime=no", "--high-priority=no", "--log-target=stderr",
	                     "--load=module-null-sink sink_name=bench",
	                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + fSocket},
	                    {"HOME=" + folder, "XDG_RUNTIME_DIR=" + folder,
	                     "XDG_CONFIG_HOME=" + folder + "/config"},
	                    {"PULSE_SERVER", "DISPLAY"}, false))
		return false;
	struct stat info;
	for (int i = 0; i < 100; i++) {
		if (stat(fSocket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
			return true;
		if (fProcess.Wait(0) >= 0)
			return false;
		usleep(50000);
	}
	Stop();
	return false;
}
