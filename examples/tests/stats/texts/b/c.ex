x * 'y' $
# no line feed at the end
z