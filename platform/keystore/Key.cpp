/*
 * Holds a secret as an array of bytes, together with its purpose and the two identifiers it is
 * filed under, and adds a password form that keeps a C string in those same bytes. Setting a key
 * clears it first and then ends in SetData, so a refused call leaves the new identifiers in place
 * with no data. Null identifiers are stored as empty strings.
 */
#include <Key.h>

#include <string.h>

BKey::BKey() : fPurpose(B_KEY_PURPOSE_GENERIC), fCreationTime(0)
{
}

BKey::BKey(BKeyPurpose purpose, const char* identifier, const char* secondaryIdentifier,
           const uint8* data, size_t length)
    : fCreationTime(0)
{
	SetTo(purpose, identifier, secondaryIdentifier, data, length);
}

BKey::~BKey()
{
}

void BKey::Unset()
{
	fPurpose = B_KEY_PURPOSE_GENERIC;
	fIdentifier.clear();
	fSecondaryIdentifier.clear();
	fOwner.clear();
	fCreationTime = 0;
	fData.clear();
}

status_t BKey::SetTo(BKeyPurpose purpose, const char* identifier, const char* secondaryIdentifier,
                     const uint8* data, size_t length)
{
	Unset();
	fPurpose = purpose;
	SetIdentifier(identifier);
	SetSecondaryIdentifier(secondaryIdentifier);
	return SetData(data, length);
}

void BKey::SetIdentifier(const char* identifier)
{
	fIdentifier = identifier != NULL ? identifier : "";
}

void BKey::SetSecondaryIdentifier(const char* identifier)
{
	fSecondaryIdentifier = identifier != NULL ? identifier : "";
}

status_t BKey::SetData(const uint8* data, size_t length)
{
	// Null data is accepted with a length of 0, which empties the key; a refused call leaves the
	// old bytes alone.
	if (data == NULL && length > 0)
		return B_BAD_VALUE;
	fData.assign(data, data + length);
	return B_OK;
}

status_t BKey::GetData(uint8* buffer, size_t bufferSize) const
{
	if (buffer == NULL && !fData.empty())
		return B_BAD_VALUE;
	// There is no partial copy: 5 bytes of data and a buffer of 4 write nothing.
	if (bufferSize < fData.size())
		return B_BUFFER_OVERFLOW;
	if (!fData.empty())
		memcpy(buffer, fData.data(), fData.size());
	return B_OK;
}

// The owner and the creation time take no part in equality.
bool BKey::operator==(const BKey& other) const
{
	return Type() == other.Type() && fPurpose == other.fPurpose &&
	       fIdentifier == other.fIdentifier && fSecondaryIdentifier == other.fSecondaryIdentifier &&
	       fData == other.fData;
}

BPasswordKey::BPasswordKey()
{
}

BPasswordKey::BPasswordKey(const char* password, BKeyPurpose purpose, const char* identifier,
                           const char* secondaryIdentifier)
{
	SetTo(password, purpose, identifier, secondaryIdentifier);
}

BPasswordKey::~BPasswordKey()
{
}

status_t BPasswordKey::SetTo(const char* password, BKeyPurpose purpose, const char* identifier,
                             const char* secondaryIdentifier)
{
	BKey::SetTo(purpose, identifier, secondaryIdentifier);
	return SetPassword(password);
}

status_t BPasswordKey::SetPassword(const char* password)
{
	if (password == NULL)
		return SetData(NULL, 0);
	// The terminating zero is stored too, so "abc" takes 4 bytes and Password() can hand out the
	// data as a C string.
	return SetData((const uint8*)password, strlen(password) + 1);
}

const char* BPasswordKey::Password() const
{
	return Data() != NULL ? (const char*)Data() : "";
}
