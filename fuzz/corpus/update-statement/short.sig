version=1.0.1.0
size=10
