// Microblog pages: nothing further to set up.
