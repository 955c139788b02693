// The data model grows here.
