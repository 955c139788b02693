// Theme code grows here.
