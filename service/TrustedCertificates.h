#pragma once

class QString;

// Start-up step, shared by the program and its tests: adds the CA certificates of the PEM file
// named by SSL_CERT_FILE and of the directories in SSL_CERT_DIR (colon-separated) to the
// default TLS configuration, which Qt does not do itself. Verification stays on; this only
// widens whom it trusts. False, with the reason in *error, when a named file or directory
// gives no certificate; whatever could be read is added all the same.
bool addEnvironmentCaCertificates(QString *error = nullptr);
