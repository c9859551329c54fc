// wrenfold-devservice: runs the development service until SIGINT or SIGTERM.
//
//   wrenfold-devservice --ca FILE [--profile FILE] [--https-port N] [--http-port N]
//                       [--track-seconds S] [--clock-offset S] [--password TEXT]
//                       [--token-lifetime S] [--fault
//                       broken-tracks|empty-playlist|slow-playlist]...
//
// --token-lifetime ends each sign-in's session after S seconds, as the real service does
// after some hours (calls are then refused with code 1001). --fault broken-tracks makes
// every playlist's songs fail to download, --fault empty-playlist gives playlists without
// songs, --fault slow-playlist holds every playlist reply back for two seconds.
//
// It prints where it listens, the demo account's name and where the CA and the profile
// went; the secrets stay in the profile file (mode 0600) and are never printed.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DevService.h"

namespace {

void Usage()
{
	fprintf(stderr,
	        "usage: wrenfold-devservice --ca FILE [--profile FILE] [--https-port N]\n"
	        "           [--http-port N] [--track-seconds S] [--clock-offset S] [--password TEXT]\n"
	        "           [--token-lifetime S] [--fault "
	        "broken-tracks|empty-playlist|slow-playlist]...\n");
}

bool ReadNumber(const char* text, double low, double high, double& value)
{
	char* end = nullptr;
	errno = 0;
	value = strtod(text, &end);
	return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

devservice::Fault PlaylistFault(const char* name)
{
	if (strcmp(name, "broken-tracks") == 0)
		return devservice::Fault::BrokenTracks;
	if (strcmp(name, "empty-playlist") == 0)
		return devservice::Fault::EmptyPlaylist;
	if (strcmp(name, "slow-playlist") == 0)
		return devservice::Fault::Slow;
	return devservice::Fault::None;
}

} // namespace

int main(int argc, char** argv)
{
	devservice::Options options;
	std::string profilePath;
	for (int i = 1; i < argc; i++) {
		const std::string flag = argv[i];
		if (i + 1 >= argc) {
			Usage();
			return 2;
		}
		const char* value = argv[++i];
		double number = 0;
		if (flag == "--ca") {
			options.caPemPath = value;
		} else if (flag == "--profile") {
			profilePath = value;
		} else if (flag == "--https-port" && ReadNumber(value, 0, 65535, number)) {
			options.httpsPort = uint16_t(number);
		} else if (flag == "--http-port" && ReadNumber(value, 0, 65535, number)) {
			options.httpPort = uint16_t(number);
		} else if (flag == "--track-seconds" && ReadNumber(value, 0.5, 600, number)) {
			options.trackSeconds = number;
		} else if (flag == "--clock-offset" && ReadNumber(value, -1e9, 1e9, number)) {
			options.clockOffset = int64_t(number);
		} else if (flag == "--token-lifetime" && ReadNumber(value, 0.1, 1e9, number)) {
			options.tokenLifetime = number;
		} else if (flag == "--fault" && PlaylistFault(value) != devservice::Fault::None) {
			devservice::FaultRule rule;
			rule.fault = PlaylistFault(value);
			rule.method = "station.getPlaylist";
			rule.count = -1;
			options.faults.push_back(rule);
		} else if (flag == "--password" && *value != '\0') {
			options.accounts.front().password = value;
		} else {
			Usage();
			return 2;
		}
	}
	if (options.caPemPath.empty()) {
		Usage();
		return 2;
	}

	// The signals are taken by sigwait below; every service thread inherits the mask.
	// A shell that starts us in the background leaves SIGINT ignored; ignored signals never
	// reach sigwait.
	signal(SIGINT, SIG_DFL);
	signal(SIGTERM, SIG_DFL);
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGTERM);
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);

	devservice::DevService service(options);
	if (!service.Start()) {
		fprintf(stderr, "wrenfold-devservice: cannot start (ports in use, or the CA file "
		                "cannot be written)\n");
		return 1;
	}
	if (!profilePath.empty() && !service.WriteProfile(profilePath)) {
		fprintf(stderr, "wrenfold-devservice: cannot write the profile %s\n", profilePath.c_str());
		return 1;
	}
	printf("wrenfold-devservice on 127.0.0.1\n");
	printf("  service host  %s (JSON interface and media over TLS)\n", service.Host().c_str());
	printf("  media         http://127.0.0.1:%u\n", service.HttpPort());
	printf("  account       %s\n", options.accounts.front().username.c_str());
	printf("  CA            %s\n", options.caPemPath.c_str());
	if (!profilePath.empty())
		printf("  profile       %s (mode 0600, holds the partner secrets)\n", profilePath.c_str());
	printf("Stop with Ctrl-C.\n");
	fflush(stdout);

	int received = 0;
	sigwait(&signals, &received);
	service.Stop();
	return 0;
}
