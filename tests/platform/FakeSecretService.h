#pragma once

// A Secret Service of the test's own on the session bus, for what gnome-keyring cannot be made
// to do without a desktop: keep its collection locked behind a prompt, have no default
// collection yet, see a prompt dismissed or never answered. It speaks only the plain
// transfer, so it is also a service that refuses the encrypted one. GDBus runs it on a
// thread of its own.

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

class FakeSecretService
{
public:
	struct Behaviour
	{
		bool locked = false;       // the collection is locked until a prompt unlocks it
		bool noDefault = false;    // no "default" alias until a collection is made
		bool dismissed = false;    // the user dismisses each prompt
		bool neverAnswers = false; // a prompt is shown but never completes
	};

	explicit FakeSecretService(const Behaviour& behaviour);
	~FakeSecretService();

	// False when it could not take the service's name.
	bool Started() const { return fStarted; }
	void Lock();
	std::vector<std::string> Algorithms();
	int PromptsShown();
	size_t Items();

private:
	struct Item
	{
		std::map<std::string, std::string> attributes;
		std::string secret;
	};

	static void HandleCall(GDBusConnection* connection, const gchar* sender, const gchar* path,
	                       const gchar* interface, const gchar* method, GVariant* parameters,
	                       GDBusMethodInvocation* invocation, gpointer data);
	static GVariant* HandleGet(GDBusConnection* connection, const gchar* sender, const gchar* path,
	                           const gchar* interface, const gchar* property, GError** error,
	                           gpointer data);
	void Call(const std::string& path, const std::string& method, GVariant* parameters,
	          GDBusMethodInvocation* invocation);
	std::string Register(const std::string& path, const char* interface);
	std::string NewPrompt(GVariant* result, bool unlocks, bool makesDefault);

	Behaviour fBehaviour;
	bool fStarted = false;
	GMainContext* fContext = nullptr;
	GMainLoop* fLoop = nullptr;
	GDBusConnection* fConnection = nullptr;
	GDBusNodeInfo* fInterfaces = nullptr;
	std::thread fThread;

	std::mutex fLock;
	bool fHasDefault = true;
	std::vector<std::string> fAlgorithms;
	int fPromptsShown = 0;
	int fNextObject = 1;
	std::map<std::string, Item> fItems; // by path
	struct Prompt
	{
		GVariant* result;
		bool unlocks;
		bool makesDefault;
	};
	std::map<std::string, Prompt> fPrompts;
	std::map<std::string, guint> fRegistrations;
};
