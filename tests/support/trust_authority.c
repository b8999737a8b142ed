// Adds a DER certificate to the machine's root store. Meant for the tests' own Wine prefix only.

#include <windows.h>

#include <stdio.h>
#include <wincrypt.h>

int main(int argc, char** argv) {
  FILE* file = argc == 2 ? fopen(argv[1], "rb") : NULL;
  if (!file) {
    fputs("usage: trust_authority CERTIFICATE.der\n", stderr);
    return 2;
  }
  BYTE certificate[8192];
  const DWORD size = (DWORD)fread(certificate, 1, sizeof(certificate), file);
  fclose(file);

  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store || !CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, certificate, size,
                                                  CERT_STORE_ADD_REPLACE_EXISTING, NULL)) {
    fprintf(stderr, "cannot add the certificate: error %lu\n", GetLastError());
    return 1;
  }
  CertCloseStore(store, 0);
  return 0;
}
