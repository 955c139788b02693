// The message catalogue grows here.
