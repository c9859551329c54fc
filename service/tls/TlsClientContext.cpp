#include "TlsClientContext.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace {

// The bundle file as a lookup that reads it only when it is first asked for an issuer.
struct Bundle
{
	std::string path;
	std::once_flag read;
};

int BundleBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
                    X509_OBJECT* result)
{
	auto* bundle = static_cast<Bundle*>(X509_LOOKUP_get_method_data(lookup));
	X509_STORE* store = X509_LOOKUP_get_store(lookup);
	if (bundle == nullptr || store == nullptr)
		return 0;
	// Into the store, as a file lookup loads it; a missing or broken file adds nothing.
	std::call_once(bundle->read, [&] {
		X509_load_cert_crl_file(lookup, bundle->path.c_str(), X509_FILETYPE_PEM);
		ERR_clear_error();
	});
	if (X509_STORE_lock(store) != 1)
		return 0;
	X509_OBJECT* found =
	    X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), type, name);
	// The caller takes its own reference: the result only borrows the store's.
	int ok = 0;
	if (found != nullptr && type == X509_LU_X509) {
		X509* certificate = X509_OBJECT_get0_X509(found);
		ok = X509_OBJECT_set1_X509(result, certificate);
		if (ok == 1)
			X509_free(certificate);
	} else if (found != nullptr && type == X509_LU_CRL) {
		X509_CRL* list = X509_OBJECT_get0_X509_CRL(found);
		ok = X509_OBJECT_set1_X509_CRL(result, list);
		if (ok == 1)
			X509_CRL_free(list);
	}
	X509_STORE_unlock(store);
	return ok;
}

void BundleFree(X509_LOOKUP* lookup)
{
	delete static_cast<Bundle*>(X509_LOOKUP_get_method_data(lookup));
}

X509_LOOKUP_METHOD* BundleMethod()
{
	static X509_LOOKUP_METHOD* method = [] {
		X509_LOOKUP_METHOD* made = X509_LOOKUP_meth_new("bundle read when first asked");
		if (made != nullptr) {
			X509_LOOKUP_meth_set_get_by_subject(made, BundleBySubject);
			X509_LOOKUP_meth_set_free(made, BundleFree);
		}
		return made;
	}();
	return method;
}

std::string Environment(const char* name)
{
	const char* value = getenv(name);
	return value != nullptr ? value : "";
}

std::string BundlePath()
{
	std::string file = Environment(X509_get_default_cert_file_env());
	return file.empty() ? X509_get_default_cert_file() : file;
}

// Where the trust store comes from, as it stands now.
std::string TrustSource()
{
	std::string file = BundlePath();
	std::string source = file + '\n' + Environment(X509_get_default_cert_dir_env());
	struct stat status;
	if (stat(file.c_str(), &status) == 0) {
		source += '\n' + std::to_string(status.st_ino) + ' ' + std::to_string(status.st_size) +
		          ' ' + std::to_string(status.st_mtim.tv_sec) + '.' +
		          std::to_string(status.st_mtim.tv_nsec);
	}
	return source;
}

SSL_CTX* MakeContext()
{
	SSL_CTX* context = SSL_CTX_new(TLS_client_method());
	if (context == nullptr)
		return nullptr;
	X509_STORE* store = SSL_CTX_get_cert_store(context);
	// The places SSL_CTX_set_default_verify_paths takes, with the bundle last and lazy.
	X509_LOOKUP* directory = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
	X509_LOOKUP* uris = X509_STORE_add_lookup(store, X509_LOOKUP_store());
	X509_LOOKUP_METHOD* method = BundleMethod();
	X509_LOOKUP* file = method != nullptr ? X509_STORE_add_lookup(store, method) : nullptr;
	if (directory == nullptr || uris == nullptr || file == nullptr) {
		SSL_CTX_free(context);
		return nullptr;
	}
	// As there, a place that is missing is no error: it adds no authority.
	X509_LOOKUP_add_dir(directory, nullptr, X509_FILETYPE_DEFAULT);
	X509_LOOKUP_add_store(uris, nullptr);
	X509_LOOKUP_set_method_data(file, new Bundle{BundlePath(), {}});
	ERR_clear_error();
	SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
	// Peers that close without a close notification are common for "Connection: close"
	// replies; HTTP framing, not TLS, tells a cut-off reply.
	SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
	return context;
}

} // namespace

SSL_CTX* AcquireTlsClientContext()
{
	static std::mutex lock;
	static SSL_CTX* shared = nullptr;
	static std::string sharedSource;
	std::string source = TrustSource();
	std::lock_guard<std::mutex> guard(lock);
	if (shared == nullptr || source != sharedSource) {
		SSL_CTX* context = MakeContext();
		if (context == nullptr)
			return nullptr;
		SSL_CTX_free(shared);
		shared = context;
		sharedSource = source;
	}
	SSL_CTX_up_ref(shared);
	return shared;
}
