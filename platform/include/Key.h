// BKey and BPasswordKey: a secret with the identifiers it is filed under.
//
// A key is found again by its identifier and secondary identifier (in a keyring);
// the purpose says what it is for. A BPasswordKey's data is the password text with its
// terminating NUL. Keys are plain values; nothing here prints or logs a secret.
#ifndef WF_KEY_H
#define WF_KEY_H

#include <string>
#include <vector>

#include <SupportDefs.h>

enum BKeyPurpose
{
	B_KEY_PURPOSE_ANY,
	B_KEY_PURPOSE_GENERIC,
	B_KEY_PURPOSE_KEYRING,
	B_KEY_PURPOSE_WEB,
	B_KEY_PURPOSE_NETWORK,
	B_KEY_PURPOSE_VOLUME,
};

enum BKeyType
{
	B_KEY_TYPE_ANY,
	B_KEY_TYPE_GENERIC,
	B_KEY_TYPE_PASSWORD,
	B_KEY_TYPE_CERTIFICATE,
};

class BKey
{
public:
	BKey();
	BKey(BKeyPurpose purpose, const char* identifier, const char* secondaryIdentifier = NULL,
	     const uint8* data = NULL, size_t length = 0);
	BKey(const BKey& other) = default;
	BKey& operator=(const BKey& other) = default;
	virtual ~BKey();

	virtual BKeyType Type() const { return B_KEY_TYPE_GENERIC; }

	void Unset();
	status_t SetTo(BKeyPurpose purpose, const char* identifier,
	               const char* secondaryIdentifier = NULL, const uint8* data = NULL,
	               size_t length = 0);

	void SetPurpose(BKeyPurpose purpose) { fPurpose = purpose; }
	BKeyPurpose Purpose() const { return fPurpose; }
	void SetIdentifier(const char* identifier);
	const char* Identifier() const { return fIdentifier.c_str(); }
	void SetSecondaryIdentifier(const char* identifier);
	const char* SecondaryIdentifier() const { return fSecondaryIdentifier.c_str(); }

	status_t SetData(const uint8* data, size_t length);
	size_t DataLength() const { return fData.size(); }
	const uint8* Data() const { return fData.empty() ? NULL : fData.data(); }
	// B_BUFFER_OVERFLOW when the buffer is too small; nothing is copied then.
	status_t GetData(uint8* buffer, size_t bufferSize) const;

	const char* Owner() const { return fOwner.c_str(); }
	bigtime_t CreationTime() const { return fCreationTime; }

	bool operator==(const BKey& other) const;
	bool operator!=(const BKey& other) const { return !(*this == other); }

private:
	friend class BKeyStore;

	BKeyPurpose fPurpose;
	std::string fIdentifier;
	std::string fSecondaryIdentifier;
	std::string fOwner;
	bigtime_t fCreationTime;
	std::vector<uint8> fData;
};

class BPasswordKey : public BKey
{
public:
	BPasswordKey();
	BPasswordKey(const char* password, BKeyPurpose purpose, const char* identifier,
	             const char* secondaryIdentifier = NULL);
	virtual ~BPasswordKey();

	BKeyType Type() const override { return B_KEY_TYPE_PASSWORD; }

	status_t SetTo(const char* password, BKeyPurpose purpose, const char* identifier,
	               const char* secondaryIdentifier = NULL);
	status_t SetPassword(const char* password);
	// "" when no password is set.
	const char* Password() const;
};

#endif
