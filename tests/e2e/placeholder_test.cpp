// Replaced by the pseudo-terminal tests.
